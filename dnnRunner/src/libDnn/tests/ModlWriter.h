// Test fixtures for the network: writes "MODL" weights files with random
// parameters for a given architecture, and evaluates the same network in
// double precision as the reference the float runtime is checked against.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace modl_fixture {

// Low-level writer of the file format.
class ModlWriter {
public:
  // Copies raw memory, so numbers are stored in the byte order of the machine running the test.
  // Returning the writer lets calls be chained.
  ModlWriter& Bytes(const void* data, size_t size) {
    bytes_.append(static_cast<const char*>(data), size);
    return *this;
  }
  ModlWriter& Int(int32_t value) { return Bytes(&value, sizeof value); }
  ModlWriter& Header(int32_t version, int32_t layerCount) {
    Bytes("MODL", 4);
    Int(version);
    return Int(layerCount);
  }
  // One parameter record: name, sizes, values (as many as given).
  ModlWriter& Param(const std::string& name, const std::vector<int32_t>& sizes, const std::vector<float>& values) {
    // The length prefix is a single byte, so a name may have at most 255 characters.
    const uint8_t length = static_cast<uint8_t>(name.size());
    Bytes(&length, 1);
    Bytes(name.data(), name.size());
    // The number of values is not written; a reader has to derive it from the sizes. A record "W"
    // with sizes 3 and 2 takes 1 + 1 + 4 + 8 + 24 = 38 bytes. Sizes and values are not compared
    // here, so a test can also write a record that disagrees with itself.
    Int(static_cast<int32_t>(sizes.size()));
    for (int32_t s : sizes) Int(s);
    return Bytes(values.data(), values.size() * sizeof(float));
  }
  const std::string& Text() const { return bytes_; }

private:
  // Used as a byte buffer that may contain zero bytes, so its length must come from size() and not
  // from a terminator.
  std::string bytes_;
};

// A parameter as stored in the file.
struct Param {
  std::string name;
  std::vector<int32_t> sizes;
  // Matrices are stored by row with the input index first: the weight from input k to output j is
  // at k * nOut + j.
  std::vector<float> values;
};

// The order of params matters because the evaluation finds them by position: weights then bias for
// a plain layer, and for "BLSTM" 15 forward parameters followed by 15 backward ones.
struct LayerSpec {
  std::string type;  // "TANH", "RELU", "SIGMOID", "BLSTM" or "linear" (output)
  int nIn = 0;
  int nOut = 0;      // hidden size per direction for "BLSTM"
  std::vector<Param> params;
};

// This order is shared by the constructor, which stores parameters in it, and by EvaluateLayer,
// which indexes them by number. Changing one means changing the other. Case matters too: "W_"
// names are matrices, "w_" names are vectors.
inline const std::vector<std::string>& LstmNames() {
  static const std::vector<std::string> names = {"W_xi", "W_hi", "w_ci", "W_xf", "W_hf", "w_cf", "W_xo", "W_ho",
                                                 "w_co", "W_xc", "W_hc", "b_i",  "b_f",  "b_o",  "b_c"};
  return names;
}

// A network with random parameters: hidden layers of the given types and
// sizes, then the linear output layer.
struct Network {
  int nIn = 0;
  int nOut = 0;
  // Not written by File(). In Evaluate it only scales the input of "BLSTM" layers.
  float dropoutRate = 0.0f;
  std::vector<LayerSpec> layers;  // hidden layers, then the output layer

  // All values come from one generator in a fixed order, so a seed reproduces the network, and
  // adding or reordering a draw changes every value after it. The types list needs at least as
  // many entries as sizes.
  Network(int nIn_, const std::vector<int>& sizes, const std::vector<std::string>& types, int nOut_,
          unsigned seed, float dropout = 0.0f)
      : nIn(nIn_), nOut(nOut_), dropoutRate(dropout) {
    std::mt19937 random(seed);
    int in = nIn;
    // The loop runs once more than there are hidden sizes; that last pass builds the output layer.
    for (size_t i = 0; i <= sizes.size(); ++i) {
      LayerSpec layer;
      layer.type = i < sizes.size() ? types[i] : "linear";
      layer.nIn = in;
      layer.nOut = i < sizes.size() ? sizes[i] : nOut;
      // Shrinking the weights with the square root of the input width keeps the sums at a similar
      // size for narrow and wide layers, so the activations are not all saturated. With 100 inputs
      // the limit is 0.15. The maximum avoids a division by zero when there are no inputs.
      const float scale = 1.5f / std::sqrt(static_cast<float>(std::max(1, in)));
      auto values = [&](size_t count, float s) {
        std::uniform_real_distribution<float> u(-s, s);
        std::vector<float> v(count);
        for (float& x : v) x = u(random);
        return v;
      };
      const int H = layer.nOut;
      if (layer.type == "BLSTM") {
        // Both directions get a full set of their own. Their outputs are placed side by side, so
        // the next layer sees 2 * H inputs: 8 units per direction feed 16 values on.
        for (int direction = 0; direction < 2; ++direction) {
          for (const std::string& name : LstmNames()) {
            if (name.rfind("W_x", 0) == 0) {
              layer.params.push_back({name, {in, H}, values(size_t(in) * H, scale)});
            } else if (name.rfind("W_h", 0) == 0) {
              layer.params.push_back({name, {H, H}, values(size_t(H) * H, 1.0f / std::sqrt(float(H)))});
            } else {
              layer.params.push_back({name, {H}, values(H, 0.5f)});
            }
          }
        }
        in = 2 * H;
      } else {
        layer.params.push_back({"W", {in, H}, values(size_t(in) * H, scale)});
        layer.params.push_back({"b", {H}, values(H, 0.5f)});
        in = H;
      }
      layers.push_back(std::move(layer));
    }
  }

  std::string File() const {
    ModlWriter w;
    w.Header(1, static_cast<int32_t>(layers.size()));
    for (const LayerSpec& layer : layers) {
      // Per layer only the parameter count and records are stored, 30 for "BLSTM" and 2 otherwise.
      // Layer types are not in the file, so whoever loads it must know them from elsewhere.
      w.Int(static_cast<int32_t>(layer.params.size()));
      for (const Param& p : layer.params) w.Param(p.name, p.sizes, p.values);
    }
    return w.Text();
  }

  // Reference evaluation in double; x is row-major T x nIn.
  std::vector<double> Evaluate(const std::vector<double>& x, int T) const {
    std::vector<double> current = x;
    for (const LayerSpec& layer : layers) current = EvaluateLayer(layer, current, T);
    return current;
  }

private:
  // Multiplies the T x n input by the n x m weights. The output must start at zero because the
  // inner loop adds to it.
  static std::vector<double> Product(const std::vector<double>& x, int T, int n, const Param& w, int m) {
    std::vector<double> out(size_t(T) * m, 0.0);
    for (int t = 0; t < T; ++t)
      for (int k = 0; k < n; ++k)
        for (int j = 0; j < m; ++j) out[size_t(t) * m + j] += x[size_t(t) * n + k] * double(w.values[size_t(k) * m + j]);
    return out;
  }

  std::vector<double> EvaluateLayer(const LayerSpec& layer, const std::vector<double>& x, int T) const {
    const int n = layer.nIn;
    const int H = layer.nOut;
    if (layer.type != "BLSTM") {
      std::vector<double> z = Product(x, T, n, layer.params[0], H);
      for (int t = 0; t < T; ++t) {
        for (int j = 0; j < H; ++j) {
          double& v = z[size_t(t) * H + j];
          v += layer.params[1].values[j];
          // A "linear" layer matches none of these names and keeps the plain weighted sum plus
          // bias.
          if (layer.type == "TANH") v = std::tanh(v);
          else if (layer.type == "RELU") v = v > 0 ? v : 0;
          else if (layer.type == "SIGMOID") v = 1 / (1 + std::exp(-v));
        }
      }
      return z;
    }
    // Every input is scaled by the share kept, so a rate of 0.2 multiplies by 0.8. Working on a
    // copy leaves the caller's values alone.
    std::vector<double> scaled = x;
    for (double& v : scaled) v *= 1.0 - double(dropoutRate);
    std::vector<double> out(size_t(T) * 2 * H, 0.0);
    for (int direction = 0; direction < 2; ++direction) {
      auto p = [&](int index) -> const Param& { return layer.params[size_t(direction) * 15 + index]; };
      // Indices into the file order of LstmNames().
      const Param &Wxi = p(0), &Whi = p(1), &wci = p(2), &Wxf = p(3), &Whf = p(4), &wcf = p(5), &Wxo = p(6),
                  &Who = p(7), &wco = p(8), &Wxc = p(9), &Whc = p(10), &bi = p(11), &bf = p(12), &bo = p(13),
                  &bc = p(14);
      std::vector<double> h(H, 0.0), c(H, 0.0);
      auto sigma = [](double v) { return 1 / (1 + std::exp(-v)); };
      for (int step = 0; step < T; ++step) {
        // The backward direction starts at the last frame: with T = 5, step 0 handles frame 4.
        // Results are stored under t, not step, so both halves of an output row describe the same
        // frame.
        const int t = direction == 0 ? step : T - 1 - step;
        const double* xt = &scaled[size_t(t) * n];
        auto pre = [&](const Param& wx, const Param& wh, int j) {
          double s = 0;
          for (int k = 0; k < n; ++k) s += xt[k] * wx.values[size_t(k) * H + j];
          for (int k = 0; k < H; ++k) s += h[k] * wh.values[size_t(k) * H + j];
          return s;
        };
        std::vector<double> i(H), f(H), g(H), o(H), cNew(H), hNew(H);
        for (int j = 0; j < H; ++j) {
          // The input and forget gates look at the cell value of the previous step, while the
          // output gate below uses the new one. That is why the output gate needs a second loop.
          i[j] = sigma(pre(Wxi, Whi, j) + wci.values[j] * c[j] + bi.values[j]);
          f[j] = sigma(pre(Wxf, Whf, j) + wcf.values[j] * c[j] + bf.values[j]);
          // The result can therefore leave the range of tanh: with a bias of up to 0.5 it can
          // approach 1.5.
          g[j] = std::tanh(pre(Wxc, Whc, j)) + bc.values[j];  // bias after the tanh
          cNew[j] = f[j] * c[j] + i[j] * g[j];
        }
        for (int j = 0; j < H; ++j) {
          o[j] = sigma(pre(Wxo, Who, j) + wco.values[j] * cNew[j] + bo.values[j]);
          hNew[j] = o[j] * std::tanh(cNew[j]);
        }
        // The states are replaced only after all units are done, because pre() reads the whole
        // previous h for each unit.
        c = cNew;
        h = hNew;
        for (int j = 0; j < H; ++j) out[size_t(t) * 2 * H + size_t(direction) * H + j] = h[j];
      }
    }
    return out;
  }
};

}  // namespace modl_fixture

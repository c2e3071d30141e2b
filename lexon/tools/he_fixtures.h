/*
 * Serializes decision trees and part-of-speech models into big-endian byte strings. The caller
 * fills plain spec structs and calls write(), which sends the fields in a fixed order through one
 * BigEndianWriter, whose calls chain and append to its bytes. There are no offsets to patch: lists
 * are preceded by a count or have their length implied by other fields, so the order of the calls
 * is the format. The specs are not checked for consistency, and callers must keep indexes, counts
 * and references in step.
 */
#pragma once
// Writers of small Hebrew engine resources in their stored formats: tree
// files (header, properties, feature definition, decision nodes, leaves) and
// part-of-speech models. Allophone sets are XML text written in the tests.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Resource.h"

namespace he_fixtures {

class BigEndianWriter {
public:
  BigEndianWriter& int32(int32_t v) {
    // Unsigned, so that the shifts below work on the plain two's complement bits of a negative
    // value.
    const uint32_t u = static_cast<uint32_t>(v);
    for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>((u >> shift) & 0xFF);
    return *this;
  }
  BigEndianWriter& int16(int16_t v) {
    const uint16_t u = static_cast<uint16_t>(v);
    bytes += static_cast<char>(u >> 8);
    bytes += static_cast<char>(u & 0xFF);
    return *this;
  }
  BigEndianWriter& uint8(uint8_t v) {
    bytes += static_cast<char>(v);
    return *this;
  }
  BigEndianWriter& floatBits(uint32_t bits) { return int32(static_cast<int32_t>(bits)); }
  BigEndianWriter& float32(float v) {
    uint32_t bits;
    // Copies the bit pattern, not the numeric value: 1.0f goes out as 3F 80 00 00.
    std::memcpy(&bits, &v, sizeof bits);
    return floatBits(bits);
  }
  BigEndianWriter& doubleBits(uint64_t bits) {
    for (int shift = 56; shift >= 0; shift -= 8) bytes += static_cast<char>((bits >> shift) & 0xFF);
    return *this;
  }
  BigEndianWriter& float64(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return doubleBits(bits);
  }
  // A signed 16-bit byte count, then the bytes.
  BigEndianWriter& text(const std::string& s) {
    // The count limits a string to 32767 bytes; it counts bytes, not characters, and no terminator
    // follows.
    int16(static_cast<int16_t>(s.size()));
    bytes += s;
    return *this;
  }

  std::string bytes;
};

// A feature with a closed list of values. Elsewhere a value is referred to by its position in the
// list, so reordering values changes what existing criteria and leaf ids mean.
struct ValuedFeature {
  std::string name;
  std::vector<std::string> values;
  float weight = 1.0f;
};

struct ContinuousFeature {
  std::string name;
  std::string weightFunction;
  float weight = 1.0f;
};

struct FeatureDefinitionSpec {
  std::vector<ValuedFeature> byteFeatures;
  std::vector<ValuedFeature> shortFeatures;
  std::vector<ContinuousFeature> continuousFeatures;

  void write(BigEndianWriter& out) const {
    out.int32(static_cast<int32_t>(byteFeatures.size()));
    for (const ValuedFeature& f : byteFeatures) {
      // Byte features store their value count in one byte, so at most 255 values fit; short
      // features below use a 16-bit count.
      out.float32(f.weight).text(f.name).uint8(static_cast<uint8_t>(f.values.size()));
      for (const std::string& v : f.values) out.text(v);
    }
    out.int32(static_cast<int32_t>(shortFeatures.size()));
    for (const ValuedFeature& f : shortFeatures) {
      out.float32(f.weight).text(f.name).int16(static_cast<int16_t>(f.values.size()));
      for (const std::string& v : f.values) out.text(v);
    }
    out.int32(static_cast<int32_t>(continuousFeatures.size()));
    // The weight function goes out before the name, the reverse of the order in the struct.
    for (const ContinuousFeature& f : continuousFeatures) out.float32(f.weight).text(f.weightFunction).text(f.name);
  }
};

// Decision node kinds and leaf kinds of the tree file.
enum NodeKind : int32_t { ByteYesNo = 0, ShortYesNo = 1, FloatYesNo = 2, ByteBranch = 3, ShortBranch = 4 };
enum LeafKind : int32_t { IdList = 0, Score = 1, IdScoreList = 2, TextScore = 3, FeatureVectorLeaf = 4, PdfLeaf = 5 };

// Child references: decision node i is -(i + 1), leaf j is j + 1, 0 none.
inline int32_t nodeRef(int32_t i) { return -(i + 1); }
// The shift by one keeps index 0 apart from the 0 of no child: leafRef(0) is 1, nodeRef(0) is -1,
// nodeRef(1) is -2.
inline int32_t leafRef(int32_t j) { return j + 1; }

struct DecisionNodeSpec {
  // Position in the feature definition: in the tree of he_il_fixture, 1 is "letter" and 2 is
  // "letter+1".
  int32_t featureIndex = 0;
  int32_t kind = ByteYesNo;
  uint32_t criterion = 0;  // byte or short value, float bits, or daughter count
  // References made by nodeRef and leafRef. A yes/no node lists the yes child first; a branch node
  // has one child per feature value, in value order.
  std::vector<int32_t> children;
};

// The threshold travels as its bit pattern in criterion, since that field is shared with the
// integer kinds.
inline DecisionNodeSpec floatNode(int32_t feature, float threshold, std::vector<int32_t> children) {
  uint32_t bits;
  std::memcpy(&bits, &threshold, sizeof bits);
  return {feature, FloatYesNo, bits, std::move(children)};
}

struct LeafSpec {
  int32_t kind = TextScore;
  // In the text leaves of he_il_fixture, these are positions in the value list of the
  // "predicted-string" feature.
  std::vector<int32_t> ids;
  std::vector<float> probabilities;  // score leaves: the two floats
};

struct CartSpec {
  int32_t magic = 0x4D415259;
  int32_t version = 40;
  int32_t fileType = 100;
  std::string properties = "context=0";
  FeatureDefinitionSpec definition;
  std::vector<DecisionNodeSpec> nodes;
  std::vector<LeafSpec> leaves;

  std::string write() const {
    BigEndianWriter out;
    out.int32(magic).int32(version).int32(fileType).text(properties);
    definition.write(out);
    out.int32(static_cast<int32_t>(nodes.size()));
    for (const DecisionNodeSpec& n : nodes) {
      out.int32(n.featureIndex).int32(n.kind).floatBits(n.criterion);
      // No child count is written here. A branch node's criterion has to equal children.size(), as
      // letterToSoundTree sets it, or the fields after it no longer line up.
      for (int32_t c : n.children) out.int32(c);
    }
    out.int32(static_cast<int32_t>(leaves.size()));
    for (const LeafSpec& l : leaves) {
      out.int32(l.kind);
      if (l.kind == Score) {
        // A score leaf has no count and ignores ids; at() throws std::out_of_range if fewer than
        // two floats were given.
        out.float32(l.probabilities.at(0)).float32(l.probabilities.at(1));
      } else if (l.kind == IdList) {
        out.int32(static_cast<int32_t>(l.ids.size()));
        for (int32_t id : l.ids) out.int32(id);
      } else {
        out.int32(static_cast<int32_t>(l.ids.size()));
        // Ids and floats are interleaved as pairs. The ids set the count: a missing float becomes
        // 0, and surplus floats are dropped.
        for (size_t i = 0; i < l.ids.size(); ++i)
          out.int32(l.ids[i]).float32(i < l.probabilities.size() ? l.probabilities[i] : 0.0f);
      }
    }
    return out.bytes;
  }
};

// A binary GIS part-of-speech model. Patterns are written as given; the
// parameters follow in one flat list, in the order the reader takes them.
struct PosModelSpec {
  std::string type = "GIS";
  int32_t correctionConstant = 1;
  double correctionParameter = 0.0;
  std::vector<std::string> outcomes;
  std::vector<std::string> patterns;
  std::vector<std::string> predicates;
  std::vector<double> parameters;

  std::string write() const {
    BigEndianWriter out;
    out.text(type).int32(correctionConstant).float64(correctionParameter);
    out.int32(static_cast<int32_t>(outcomes.size()));
    for (const std::string& o : outcomes) out.text(o);
    out.int32(static_cast<int32_t>(patterns.size()));
    for (const std::string& p : patterns) out.text(p);
    out.int32(static_cast<int32_t>(predicates.size()));
    for (const std::string& p : predicates) out.text(p);
    // The parameters have no count of their own, so their number must follow from the patterns and
    // predicates written before them. The model in he_il_fixture has two predicates, each with one
    // outcome, and so two parameters.
    for (double v : parameters) out.float64(v);
    return out.bytes;
  }
};

inline talvex_common::Resource view(const std::string& bytes) { return talvex_common::Resource(bytes); }

}  // namespace he_fixtures

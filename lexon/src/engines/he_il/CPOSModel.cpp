/*
 * Turns two byte blocks into a key-to-value map and a maximum-entropy model. The model is read
 * front to back in one pass: header, outcomes, patterns, predicates, then parameters, so the order
 * of the read calls is the file format and can't be rearranged. Later sections are checked against
 * the counts of earlier ones, and the finished model reaches the member only after every read and
 * check has passed.
 */
#include "CPOSModel.h"

#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "G2P/BigEndianReader.h"
#include "StringUtils.h"

namespace lexon::he_il {

namespace {

[[noreturn]] void lengthError() { throw std::length_error("cannot create std::vector larger than max_size()"); }

constexpr uint64_t kStringBytes = 2;
constexpr uint64_t kDoubleBytes = 8;

// Checks the count with the reader before the caller sizes a vector by it. A count of 1000 strings
// asks for 2000 bytes, so a count too large for the data is meant to fail here and not in a huge
// allocation.
int32_t readCount(BigEndianReader& in, uint64_t itemBytes) {
  const int32_t count = in.readInt32();
  if (count < 0) lengthError();
  in.requireItems(static_cast<uint64_t>(count), itemBytes);
  return count;
}

std::u16string readString(BigEndianReader& in) { return StringUtils::stringUTF8_to_wstring(in.readText()); }

// The numbers of a pattern: each piece before a space counts (an empty one
// is 0); the text after the last space counts when it is not empty.
std::vector<int32_t> parsePattern(const std::string& pattern) {
  // Refusing empty text guarantees at least one number in the result: other text has either a
  // space, which pushes a piece, or a tail. LoadModel relies on this when it reads pattern[0] and
  // begin() + 1.
  if (pattern.empty()) lengthError();
  std::vector<int32_t> numbers;
  size_t start = 0;
  for (size_t space = pattern.find(' '); space != std::string::npos; space = pattern.find(' ', start)) {
    numbers.push_back(std::atoi(pattern.substr(start, space - start).c_str()));
    start = space + 1;
  }
  if (start < pattern.size()) numbers.push_back(std::atoi(pattern.substr(start).c_str()));
  return numbers;
}

}  // namespace

CPOSModel::CPOSModel(const talvex_common::Resource& manifest, const talvex_common::Resource& model) {
  LoadManifest(manifest);
  LoadModel(model);
}

void CPOSModel::LoadManifest(const talvex_common::Resource& resource) {
  const std::string text(reinterpret_cast<const char*>(resource.data), static_cast<size_t>(resource.size));
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const std::u16string wide = StringUtils::stringUTF8_to_wstring(line);
    const size_t equals = wide.find(u'=');
    if (equals == std::u16string::npos) continue;
    // Splits at the first '=' only, so "a=b=c" stores "b=c" under "a". Blanks around the sign are
    // kept, and a repeated key takes the last value.
    manifest_[wide.substr(0, equals)] = wide.substr(equals + 1);
  }
}

void CPOSModel::LoadModel(const talvex_common::Resource& resource) {
  BigEndianReader in(resource.data, static_cast<size_t>(resource.size));
  if (in.readText() != "GIS") throw std::runtime_error("Non-GIS model types are not supported");
  const int32_t correctionConstant = in.readInt32();
  const double correctionParameter = in.readDouble();
  if (correctionConstant == 0) throw std::runtime_error("The model's correction constant is 0");

  const int32_t outcomeCount = readCount(in, kStringBytes);
  std::vector<std::u16string> outcomes(static_cast<size_t>(outcomeCount));
  for (std::u16string& outcome : outcomes) outcome = readString(in);

  const int32_t patternCount = readCount(in, kStringBytes);
  std::vector<std::vector<int32_t>> patterns(static_cast<size_t>(patternCount));
  // 64 bits wide, because the sum over many patterns can pass the range of a single int32 count.
  int64_t parameterRecords = 0;
  for (std::vector<int32_t>& pattern : patterns) {
    pattern = parsePattern(in.readText());
    // Starts at 1: element 0 is the number of predicates that share the pattern, the rest are
    // outcome indices.
    for (size_t j = 1; j < pattern.size(); ++j)
      if (pattern[j] < 0 || pattern[j] >= outcomeCount)
        throw std::runtime_error("The model's outcome pattern names an outcome that does not exist");
    if (pattern[0] > 0) parameterRecords += pattern[0];
  }

  const int32_t predicateCount = readCount(in, kStringBytes);
  if (predicateCount != parameterRecords)
    throw std::runtime_error("The model's predicate count differs from its parameter records");
  std::vector<std::u16string> predicates(static_cast<size_t>(predicateCount));
  for (std::u16string& predicate : predicates) predicate = readString(in);

  std::vector<CContext> contexts;
  contexts.reserve(static_cast<size_t>(predicateCount));
  // Expands the patterns in file order, so that context i belongs to predicate i. Patterns "2 0 3"
  // and "1 1" need three predicates: contexts 0 and 1 get outcomes 0 and 3 with two parameters
  // each, context 2 gets outcome 1 with one.
  for (const std::vector<int32_t>& pattern : patterns) {
    const std::vector<int32_t> patternOutcomes(pattern.begin() + 1, pattern.end());
    for (int32_t c = 0; c < pattern[0]; ++c) {
      in.requireItems(patternOutcomes.size(), kDoubleBytes);
      std::vector<double> parameters(patternOutcomes.size());
      for (double& parameter : parameters) parameter = in.readDouble();
      contexts.emplace_back(parameters, patternOutcomes);
    }
  }

  // Filled as a local and moved into the member last, so a throw on the way leaves the earlier
  // model_ in place.
  auto model = std::make_unique<CMaxEntModel>();
  for (int32_t i = 0; i < predicateCount; ++i) model->predicateIndex.emplace(predicates[i], i);
  model->outcomeNames = std::move(outcomes);
  model->contexts = std::move(contexts);
  model->numberOfOutcomes = outcomeCount;
  model->correctionConstant = correctionConstant;
  // Can't divide by zero: a constant of 0 was refused right after the header.
  model->constantInverse = 1.0 / correctionConstant;
  model->correctionParameter = correctionParameter;
  model->prior = std::make_unique<UniformPrior>(outcomeCount);
  model->modelType = 0;
  model_ = std::move(model);
}

}  // namespace lexon::he_il

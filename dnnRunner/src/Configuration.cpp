#include "Configuration.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace Dnn::Configuration {

CConfiguration::CConfiguration() = default;

CConfiguration::~CConfiguration() = default;

void CConfiguration::LoggingConfiguration() { GetLogger("")->set_level(spdlog::level::debug); }

void CConfiguration::InitialConfiguration() {}

namespace {

template <class T>
T convertElement(const picojson::value& value);

template <>
std::string convertElement<std::string>(const picojson::value& value) {
  return value.get<std::string>();
}

template <>
float convertElement<float>(const picojson::value& value) {
  return static_cast<float>(value.get<double>());
}

template <>
int convertElement<int>(const picojson::value& value) {
  const double d = std::trunc(value.get<double>());
  // Outside the int range a conversion would be undefined: refuse it.
  if (!(d >= static_cast<double>(std::numeric_limits<int>::min()) &&
        d <= static_cast<double>(std::numeric_limits<int>::max())))
    throw std::runtime_error("list value out of the integer range");
  return static_cast<int>(d);
}

}  // namespace

template <class T, class TJson>
std::vector<T> ParseList(const char* text) {
  if (!text) throw std::logic_error("basic_string::_M_construct null not valid");
  std::string json(text);
  std::replace(json.begin(), json.end(), '\'', '"');
  picojson::value dataValue;
  const std::string error = picojson::parse(dataValue, json);  // text after the value is ignored
  if (!error.empty()) throw std::runtime_error("JSON parse error: " + error);
  if (!dataValue.is<picojson::array>())
    throw std::runtime_error("Assertion failed: dataValue.is<picojson::array>()");
  std::vector<T> list;
  for (const picojson::value& value : dataValue.get<picojson::array>()) {
    if (!value.is<TJson>()) throw std::runtime_error("Assertion failed: value.is<TJson>()");
    list.push_back(convertElement<T>(value));
  }
  return list;
}

template std::vector<std::string> ParseList<std::string, std::string>(const char*);
template std::vector<float> ParseList<float, double>(const char*);
template std::vector<int> ParseList<int, double>(const char*);

}  // namespace Dnn::Configuration

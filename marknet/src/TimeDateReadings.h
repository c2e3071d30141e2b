// Replacement callbacks that read phone numbers, clock times, durations,
// decimals, fractions and numeric dates found by the normaliser's patterns.
// Clock times come out in words; elsewhere the digits stay digits and gain
// Hebrew words or separators around them.
#pragma once

#include <regex>
#include <string>

namespace marknet {

std::string onInternationalPhoneMatch(const std::smatch& match);
std::string onLongDigitRunMatch(const std::smatch& match);
std::string onDashedOneTenDigitMatch(const std::smatch& match);
std::string onTenDigitPhoneMatch(const std::smatch& match);
std::string onDashedGroupsPhoneMatch(const std::smatch& match);
std::string onAreaCodePhoneMatch(const std::smatch& match);
std::string onNineDigitPhoneMatch(const std::smatch& match);
// Hours above the int range come back unchanged.
std::string onDurationMatch(const std::smatch& match);
std::string onTimeRangeMatch(const std::smatch& match);
// Hours or minutes above the int range come back unchanged.
std::string onClockTimeMatch(const std::smatch& match);
std::string onFractionMatch(const std::smatch& match);
std::string onDecimalMatch(const std::smatch& match);
std::string onFullDateMatch(const std::smatch& match);
std::string onDayMonthMatch(const std::smatch& match);

}  // namespace marknet

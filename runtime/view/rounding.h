#pragma once
// The one rounding of the system, for every amount, price and cost and for the view formats.

namespace dulo::view {

// `decimals` places (negative: tens, hundreds …), half away from zero on the decimal value as
// shown: the value is first taken to 15 significant digits, so that a product such as
// 3 * 0.155 (0.46499999… in binary) rounds as 0.465 does, to 0.47. Non-finite values come back
// as they are.
[[nodiscard]] double roundHalfAway(double value, int decimals);

}  // namespace dulo::view

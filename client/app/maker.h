#pragma once
// The maker's name and contact lines, shown by the splash, About and the background panel.

namespace dulo::client::maker {

inline constexpr const char* kName = "Norvale";
inline constexpr const char* kCompanyLine = "Norvale软件有限公司  版权所有";
inline constexpr const char* kTelephone = "400-881-6688";
inline constexpr const char* kEmail = "E-mail: service@norvale.example";
// An invented address: no such town or road.
inline constexpr const char* kAddress = "示例市虚构路 0 号 000000";

}  // namespace dulo::client::maker

#pragma once

#include <host/Base/AppLog.h>

#include <string>

namespace Ap::Vdm {

// Each writes one UTF-8 line to the host's application log.

inline void logError(const std::string& text) { Pl::AppLogMgr::get().appLog(Pl::LogLevel::Error, text); }
inline void logWarning(const std::string& text) { Pl::AppLogMgr::get().appLog(Pl::LogLevel::Warning, text); }
inline void logInformation(const std::string& text) { Pl::AppLogMgr::get().appLog(Pl::LogLevel::Information, text); }

}  // namespace Ap::Vdm

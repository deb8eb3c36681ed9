#pragma once

#include <string>
#include <utility>
#include <vector>

namespace Pl {

/// Collects the errors of an operation for the host to show.
class Status {
public:
    void addError(std::wstring text) { errors_.push_back(std::move(text)); }

    const std::vector<std::wstring>& errors() const { return errors_; }

private:
    std::vector<std::wstring> errors_;
};

}  // namespace Pl

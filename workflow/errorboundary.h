#pragma once

// The error boundary of a command: where an error ends what the user asked for, is shown,
// and the program goes on. The window's commands, the photo dialog's writes, the start
// sequence's load and the batch steps all end their errors here, by one rule.

#include "base/error.h"

#include <functional>
#include <optional>
#include <string>

namespace kobrenta {

class VehicleQuery;

// Runs `action` and gives the error that ended it, nothing when it ran to its end. The
// program's Error is taken as it is; any other exception (the C++ library's, with its text
// in UTF-8) becomes an Error with that text in windows-1250, so every failure is shown the
// same way.
std::optional<Error> failureOf(const std::function<void()>& action);

// Shows an error's text (windows-1250): the window's general error report, the batch mode's
// error line.
using ErrorReport = std::function<void(const std::string& text)>;

// Runs `action` as one command; true when it ran to its end. An error ends the command and
// goes to `report`. With a `query`, an edit or append that the failed command opened is
// cancelled, so that its half-made row is never written by the next move; an edit that was
// already open before the command stays as it was, with its changes: the failure of one
// command must not drop what was begun before it, while the report names only the command.
bool guarded(const std::function<void()>& action, const ErrorReport& report,
             VehicleQuery* query = nullptr);

} // namespace kobrenta

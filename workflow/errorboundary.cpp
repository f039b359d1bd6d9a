/*
 * Turns any exception from an action into an Error, and in guarded reports that error and cancels
 * an edit or append that the failed action opened itself.
 */
#include "workflow/errorboundary.h"

#include "base/cp1250.h"
#include "store/vehiclequery.h"

namespace kobrenta {
namespace {

bool editing(VehicleQuery::State state) {
    return state == VehicleQuery::State::Edit || state == VehicleQuery::State::Append;
}

} // namespace

std::optional<Error> failureOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Error& error) {
        return error;
    } catch (const std::exception& error) {
        return Error(cp1250::fromUtf8(error.what()));
    }
    return std::nullopt;
}

bool guarded(const std::function<void()>& action, const ErrorReport& report, VehicleQuery* query) {
    const bool editOpenBefore = query != nullptr && editing(query->state());
    const std::optional<Error> failure = failureOf(action);
    if (!failure) {
        return true;
    }
    // Only an edit or append that was not open before the action but is open after it gets
    // cancelled.
    if (query != nullptr && !editOpenBefore && editing(query->state())) {
        query->cancel();
    }
    report(failure->what());
    return false;
}

} // namespace kobrenta

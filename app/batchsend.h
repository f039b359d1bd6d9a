#pragma once

// The batch steps around a send: "send" (the whole send, every question answered Yes but the
// warning of a send that would take off most of the offer, which only --force answers),
// "preview" (what a send would change, sending nothing) and "history" (the newest sends).

namespace kobrenta {

class ConsoleFeedback;

void sendStep(ConsoleFeedback& console);
void previewStep(ConsoleFeedback& console);
void historyStep(ConsoleFeedback& console);

} // namespace kobrenta

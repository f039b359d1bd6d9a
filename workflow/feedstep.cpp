#include "workflow/feedstep.h"

#include "base/error.h"
#include "installation/settings.h"

namespace kobrenta {

FeedSettings feedSettingsOf(const Settings& settings) {
    return {settings.userName, settings.userPassword, settings.downloadPhotos,
            settings.firstPhotoOnly};
}

FeedResult writeFeedStep(const RunState&, OpenStock&, const FeedSettings&, Feedback&) {
    throw errorText("Zápis inzerce ještě není hotov.");
}

} // namespace kobrenta

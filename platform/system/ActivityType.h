#pragma once

namespace platform {

// The kinds of activity a share sheet offers, with the platform's own identifiers. An application
// excludes kinds by these values (ActivityViewController::setExcludedActivityTypes).
namespace ActivityType {

inline constexpr const char* postToFacebook = "platform.activity.PostToFacebook";
inline constexpr const char* postToTwitter = "platform.activity.PostToTwitter";
inline constexpr const char* postToWeibo = "platform.activity.PostToWeibo";
inline constexpr const char* message = "platform.activity.Message";
inline constexpr const char* mail = "platform.activity.Mail";
inline constexpr const char* print = "platform.activity.Print";
inline constexpr const char* copyToPasteboard = "platform.activity.CopyToPasteboard";
inline constexpr const char* assignToContact = "platform.activity.AssignToContact";
inline constexpr const char* saveToCameraRoll = "platform.activity.SaveToCameraRoll";
inline constexpr const char* addToReadingList = "platform.activity.AddToReadingList";
inline constexpr const char* postToFlickr = "platform.activity.PostToFlickr";
inline constexpr const char* postToVimeo = "platform.activity.PostToVimeo";
inline constexpr const char* postToTencentWeibo = "platform.activity.PostToTencentWeibo";
inline constexpr const char* airDrop = "platform.activity.AirDrop";
inline constexpr const char* openInIBooks = "platform.activity.OpenInIBooks";
inline constexpr const char* markupAsPDF = "platform.activity.MarkupAsPDF";

// The desktop's own activities: saving the items to a text file in the container's Documents
// folder, and opening the link among the items with the desktop's browser.
inline constexpr const char* saveToFile = "platform.activity.SaveToFile";
inline constexpr const char* openLink = "platform.activity.OpenLink";

}  // namespace ActivityType

}  // namespace platform

#pragma once

namespace platform {

// The kinds of activity a share sheet offers, with the platform's identifiers. An application
// excludes kinds by these values (ActivityViewController::setExcludedActivityTypes).
namespace ActivityType {

inline constexpr const char* postToFacebook = "com.apple.UIKit.activity.PostToFacebook";
inline constexpr const char* postToTwitter = "com.apple.UIKit.activity.PostToTwitter";
inline constexpr const char* postToWeibo = "com.apple.UIKit.activity.PostToWeibo";
inline constexpr const char* message = "com.apple.UIKit.activity.Message";
inline constexpr const char* mail = "com.apple.UIKit.activity.Mail";
inline constexpr const char* print = "com.apple.UIKit.activity.Print";
inline constexpr const char* copyToPasteboard = "com.apple.UIKit.activity.CopyToPasteboard";
inline constexpr const char* assignToContact = "com.apple.UIKit.activity.AssignToContact";
inline constexpr const char* saveToCameraRoll = "com.apple.UIKit.activity.SaveToCameraRoll";
inline constexpr const char* addToReadingList = "com.apple.UIKit.activity.AddToReadingList";
inline constexpr const char* postToFlickr = "com.apple.UIKit.activity.PostToFlickr";
inline constexpr const char* postToVimeo = "com.apple.UIKit.activity.PostToVimeo";
inline constexpr const char* postToTencentWeibo = "com.apple.UIKit.activity.PostToTencentWeibo";
inline constexpr const char* airDrop = "com.apple.UIKit.activity.AirDrop";
inline constexpr const char* openInIBooks = "com.apple.UIKit.activity.OpenInIBooks";
inline constexpr const char* markupAsPDF = "com.apple.UIKit.activity.MarkupAsPDF";

// The desktop's own activities: saving the items to a text file in the container's Documents
// folder, and opening the link among the items with the desktop's browser.
inline constexpr const char* saveToFile = "platform.activity.SaveToFile";
inline constexpr const char* openLink = "platform.activity.OpenLink";

}  // namespace ActivityType

}  // namespace platform

#pragma once

namespace platform {

// How a presented view controller is shown, with the platform's raw values.
//  - fullScreen: covers the screen; the presenting view controller disappears and its view leaves the
//    window once the transition has ended.
//  - overFullScreen: covers the screen; what lies below stays in place and on screen.
//  - currentContext: covers the view of the nearest ancestor of the presenting view controller that
//    defines the presentation context (else the top of its hierarchy), which then disappears like
//    the presenter of fullScreen.
//  - pageSheet, formSheet: a sheet over a dimmed screen: full width below a gap at the top on phones,
//    a centred form on pads. What lies below stays on screen.
//  - popover: a bubble anchored at a source rectangle on pads; on phones it adapts to a sheet.
//  - automatic: the default; a sheet for plain view controllers.
enum class ModalPresentationStyle {
    fullScreen = 0,
    pageSheet = 1,
    formSheet = 2,
    currentContext = 3,
    overFullScreen = 5,
    popover = 7,
    automatic = -2,
};

}  // namespace platform

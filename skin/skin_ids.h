// The (class, part, state) triples and colour properties the program asks of the skin.
#pragma once

namespace quillet::skin {

// One element of the skin: a class, one of its parts and a state of that part.
struct ElementId {
    int cls = -1;
    int part = -1;
    int state = -1;

    friend bool operator==(const ElementId& a, const ElementId& b) {
        return a.cls == b.cls && a.part == b.part && a.state == b.state;
    }
    friend bool operator!=(const ElementId& a, const ElementId& b) { return !(a == b); }
    friend bool operator<(const ElementId& a, const ElementId& b) {
        if (a.cls != b.cls) {
            return a.cls < b.cls;
        }
        if (a.part != b.part) {
            return a.part < b.part;
        }
        return a.state < b.state;
    }
};

// Colour properties.
constexpr int kBorderColour = 3801;
constexpr int kTextColour = 3803;
constexpr int kInnerBorderColour = 3817;
// Integer properties (our own): the corner radius of a frame, the icon size of a strip.
constexpr int kCornerRadiusMetric = 3901;
constexpr int kIconSizeMetric = 3902;

// Classes.
constexpr int kPushButtonClass = 1;
constexpr int kEditFrameClass = 16;
constexpr int kProgramClass = 51;

// Parts of the program's class.
constexpr int kToolButtonPart = 1;     // the element host's text-and-icon buttons, states 1-4
constexpr int kBrandPart = 4;          // state 0 splash, state 1 about box
constexpr int kSearchListPart = 5;     // the quick-reply result list (tiled)
constexpr int kCategoryListPart = 6;   // category lists; state 1 also the floating list's title
constexpr int kAnswerListPart = 7;     // answer lists
constexpr int kUserIconPart = 8;       // customer list icon, states 8-10 (item state + 5)
constexpr int kIconStripPart = 9;      // icon strips: state 1 9-px, state 4 16-px; 6/7 reminder
constexpr int kGeneralListPart = 10;   // customer and note lists (our own addition)
constexpr int kCollapsedListPart = 11; // the collapsed floating list's picture, state 1
constexpr int kNoteFlashPart = 12;     // the note confirmation picture, state 1 (our own addition)

// List states shared by the list parts (5, 6, 7, 10).
constexpr int kListBackground = 0;
constexpr int kListHeader = 1;
constexpr int kListHeaderSelected = 2;
constexpr int kListItem = 3;
constexpr int kListItemHot = 4;
constexpr int kListItemSelected = 5;
constexpr int kListGlyphExpanded = 6;
constexpr int kListGlyphCollapsed = 7;

// Button states of the element host.
constexpr int kStateNormal = 1;
constexpr int kStateHot = 2;
constexpr int kStatePressed = 3;
constexpr int kStateDisabled = 4;

// Named elements.
constexpr ElementId kSplashImage{kProgramClass, kBrandPart, 0};
constexpr ElementId kAboutImage{kProgramClass, kBrandPart, 1};
constexpr ElementId kEditFrame{kEditFrameClass, 1, 1};
constexpr ElementId kSmallArrowStrip{kProgramClass, kIconStripPart, 1}; // 9-px icons
constexpr ElementId kPersonStrip{kProgramClass, kIconStripPart, 4};     // 16-px icons
constexpr ElementId kReminderPending{kProgramClass, kIconStripPart, 6};
constexpr ElementId kReminderDone{kProgramClass, kIconStripPart, 7};
constexpr ElementId kFloatingTitleBand{kProgramClass, kCategoryListPart, 1};
constexpr ElementId kCollapsedListPicture{kProgramClass, kCollapsedListPart, 1};
constexpr ElementId kNoteFlashPicture{kProgramClass, kNoteFlashPart, 1};

// Icons inside the strips, by index.
constexpr int kArrowDown = 0;
constexpr int kArrowUp = 1;
constexpr int kArrowRight = 2;
constexpr int kArrowLeft = 3;
constexpr int kPersonIcon = 0;
constexpr int kPersonAddIcon = 1;

} // namespace quillet::skin

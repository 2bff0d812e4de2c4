#pragma once

// The named sizes of the program: every font size, icon size, spacing and
// corner radius a screen uses comes from here, so two screens that mean the
// same size say the same name. Sizes are in pixels.
namespace qv::ui {

// Font sizes, smallest to largest ("Head" or "Sub" is the caller's choice;
// textFont() in widgets/text_roles.h pairs them for the named text roles).
namespace fontSize {
inline constexpr int tiny = 10;         // badges, chip counters
inline constexpr int micro = 11;        // overline captions, table heads
inline constexpr int small = 12;        // section titles, secondary lines
inline constexpr int caption = 13;      // captions, list subtitles
inline constexpr int body = 14;         // body text, the application font
inline constexpr int bodyLarge = 15;    // dialog text, buttons, amounts in lists
inline constexpr int subtitle = 16;     // card titles, empty states
inline constexpr int subtitleLarge = 17;
inline constexpr int title = 18;        // small page titles
inline constexpr int titleLarge = 19;
inline constexpr int heading = 20;      // dialog and app-bar titles
inline constexpr int headingLarge = 22; // page headings
inline constexpr int headline = 24;     // amounts being entered, section heroes
inline constexpr int headlineLarge = 26;
inline constexpr int amount = 28;       // an amount that is the point of a dialog
inline constexpr int display = 32;      // figures of a dashboard, codes
inline constexpr int displayLarge = 34;
inline constexpr int hero = 40;         // the one big figure of a page
} // namespace fontSize

// Material icon sizes.
namespace iconSize {
inline constexpr int small = 18;   // inside chips and small buttons
inline constexpr int compact = 20; // in fields, menu rows and buttons
inline constexpr int medium = 22;  // navigation entries, card headings
inline constexpr int regular = 24; // the standard icon
inline constexpr int large = 28;
inline constexpr int xlarge = 32;
inline constexpr int huge = 40;
inline constexpr int badge = 48;
inline constexpr int feature = 56; // the icon a page or dialog is about
inline constexpr int empty = 64;   // empty states
inline constexpr int hero = 80;
} // namespace iconSize

// Margins and spacings.
namespace space {
inline constexpr int hairline = 2;
inline constexpr int tiny = 4;
inline constexpr int xsmall = 6;
inline constexpr int small = 8;       // between a label and its field, buttons in a row
inline constexpr int compact = 10;
inline constexpr int medium = 12;     // between the cards of a list
inline constexpr int mediumLarge = 14;
inline constexpr int regular = 16;    // page and card padding
inline constexpr int large = 20;
inline constexpr int largePlus = 22;
inline constexpr int xlarge = 24;     // dialog padding, between sections
inline constexpr int xxlarge = 28;
inline constexpr int huge = 32;
inline constexpr int section = 40; // around a page's closing block
} // namespace space

// Corner radii; a round badge or avatar takes half its size instead.
namespace radius {
inline constexpr int hairline = 2;  // progress bars
inline constexpr int tiny = 4;      // check boxes, scroll handles
inline constexpr int small = 6;     // tags
inline constexpr int chip = 8;      // chips, notices inside cards
inline constexpr int compact = 10;  // icon boxes, dialog buttons
inline constexpr int button = 12;   // buttons, small cards
inline constexpr int field = 14;    // text fields
inline constexpr int card = 16;     // cards and tiles
inline constexpr int dialog = 18;   // the standard dialog card
inline constexpr int large = 20;    // header cards, large dialogs, pill buttons
inline constexpr int xlarge = 24;   // sheets, the largest dialogs
inline constexpr int xxlarge = 28;
} // namespace radius

} // namespace qv::ui

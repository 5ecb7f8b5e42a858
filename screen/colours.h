// Palette indices in their fixed roles on the screen.
#pragma once

constexpr int kColourInterior = 0;    // panel interior
constexpr int kColourBackground = 1;  // screen background; erasing
constexpr int kColourKeyBox = 2;      // function-key boxes; mode-name title bars
constexpr int kColourKeyLabel = 3;    // function-key labels
constexpr int kColourBand = 4;        // frame band
constexpr int kColourLightEdge = 5;   // top and left frame edge
constexpr int kColourDarkEdge = 6;    // bottom and right edge, separators, title bars
constexpr int kColourAlertTitle = 8;  // message box and dump window title bars
constexpr int kColourTitleStrip = 9;  // title strip, utilisation bars
constexpr int kColourHighlight = 11;  // highlight bar of the filter settings
constexpr int kColourTitle = 15;      // title text; key box outlines

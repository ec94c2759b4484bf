// The block-letter banner of the title screen: a screen text that begins with a line break and
// holds two bands of seven lines, separated by two empty lines, of 0xB0 cells and blanks.
#pragma once

constexpr int kBannerTextBytes = 1200;
extern char bannerText[kBannerTextBytes];
// Fills bannerText; titleScreen calls it when the text is still empty.
void buildBanner();

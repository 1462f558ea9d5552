// Where a minimised window draws its icon: centred in the client area, in
// signed arithmetic with division that truncates toward zero, so an area one
// pixel narrower than needed on each side puts the icon at -1.
#pragma once

struct IconPosition {
    int x;
    int y;
};

constexpr int CenteredIconOffset(int clientExtent, int iconExtent)
{
    return (clientExtent - iconExtent + 1) / 2;
}

constexpr IconPosition CenteredIconPosition(int clientWidth, int clientHeight, int iconWidth,
                                            int iconHeight)
{
    return IconPosition{CenteredIconOffset(clientWidth, iconWidth),
                        CenteredIconOffset(clientHeight, iconHeight)};
}

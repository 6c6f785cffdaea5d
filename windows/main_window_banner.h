#pragma once

class rg_KorvanePinPaiHengFuLei1;

// The four custom items the main window puts on its brand banner, set before the banner's window
// is made: the reference document, the editor's size and the left pane (whose texts the window
// changes later), and item 4, which shows the relay connection's status. The items line up from
// the banner's right edge.
void AddMainWindowBannerItems(rg_KorvanePinPaiHengFuLei1& banner);

#pragma once

// The input identifier of an X keysym: letters (either case), digits, function keys F1 to
// F15, the arrows, the editing and modifier keys, and every keypad key by both of its
// keysyms (KP_7 and KP_Home are both 101), so Num Lock does not change what a key reports.
// -1 for keysyms without an identifier.
int InputIdentifierForKeysym(unsigned long keysym);

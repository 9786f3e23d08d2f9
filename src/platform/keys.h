// The game's own names for keys, modifiers and key places. The media driver translates its library's
// codes into these, so nothing above the media seam speaks a library's key vocabulary.
//
// A key code is what the key types: a key that types a character carries that character (Escape is 27,
// the A key is 'a'), so a typed character and a key can be compared directly. A key that types nothing
// (F1, the arrows, the modifiers) carries its place with kPhysicalKeyBit set.
#pragma once

#include <cstdint>

namespace korvel {

namespace media {

using Keycode = int32_t;    // what a key types, or its place with kPhysicalKeyBit (see above)
using Scancode = uint16_t;  // where the key sits on the keyboard, whatever the layout
using Keymod = uint16_t;    // the modifiers held, one bit each (see mod below)

// Set in the code of a key known by its place rather than by a character.
inline constexpr Keycode kPhysicalKeyBit = 1 << 30;

// Key places, by the USB keyboard usage numbers (the standard the drivers report in).
namespace place {
inline constexpr Scancode Unknown = 0;
inline constexpr Scancode A = 4;  // A..Z are 4..29
inline constexpr Scancode Digit1 = 30;
inline constexpr Scancode Digit2 = 31;
inline constexpr Scancode Digit3 = 32;
inline constexpr Scancode Digit4 = 33;
inline constexpr Scancode Digit5 = 34;
inline constexpr Scancode Digit6 = 35;
inline constexpr Scancode Digit7 = 36;
inline constexpr Scancode Digit8 = 37;
inline constexpr Scancode Digit9 = 38;
inline constexpr Scancode Digit0 = 39;
inline constexpr Scancode Return = 40;
inline constexpr Scancode Escape = 41;
inline constexpr Scancode Backspace = 42;
inline constexpr Scancode Tab = 43;
inline constexpr Scancode Space = 44;
inline constexpr Scancode LeftBracket = 47;  // right of P
inline constexpr Scancode RightBracket = 48;
inline constexpr Scancode Comma = 54;   // right of M
inline constexpr Scancode Period = 55;  // right of the comma key
inline constexpr Scancode CapsLock = 57;
inline constexpr Scancode F1 = 58;  // F1..F12 are 58..69
inline constexpr Scancode ScrollLock = 71;
inline constexpr Scancode Home = 74;
inline constexpr Scancode PageUp = 75;
inline constexpr Scancode Delete = 76;
inline constexpr Scancode End = 77;
inline constexpr Scancode PageDown = 78;
inline constexpr Scancode Right = 79;
inline constexpr Scancode Left = 80;
inline constexpr Scancode Down = 81;
inline constexpr Scancode Up = 82;
inline constexpr Scancode NumLock = 83;
inline constexpr Scancode LCtrl = 224;
inline constexpr Scancode LShift = 225;
inline constexpr Scancode LAlt = 226;
inline constexpr Scancode LGui = 227;
inline constexpr Scancode RCtrl = 228;
inline constexpr Scancode RShift = 229;
inline constexpr Scancode RAlt = 230;  // AltGr on many layouts
inline constexpr Scancode RGui = 231;
inline constexpr Scancode Mode = 257;  // the layout switch key of some keyboards
}  // namespace place

// A key named by where it sits on the keyboard rather than by what it types. Keys that type nothing
// (F1, the arrows) already carry such a code; for the others it is a code no layout ever produces, so
// the event pump can let a key be asked for both ways. The key right of P is the same key on a German
// keyboard (where it types ü) as on an American one (where it types [).
constexpr Keycode physical_key(Scancode sc) { return static_cast<Keycode>(sc) | kPhysicalKeyBit; }

namespace key {
inline constexpr Keycode Unknown = 0;
inline constexpr Keycode Backspace = '\b';
inline constexpr Keycode Tab = '\t';
inline constexpr Keycode Return = '\r';
inline constexpr Keycode Escape = 27;
inline constexpr Keycode Space = ' ';
inline constexpr Keycode Comma = ',';
inline constexpr Keycode Period = '.';
inline constexpr Keycode Digit0 = '0';
inline constexpr Keycode Digit1 = '1';
inline constexpr Keycode Digit2 = '2';
inline constexpr Keycode Digit3 = '3';
inline constexpr Keycode Digit4 = '4';
inline constexpr Keycode Digit5 = '5';
inline constexpr Keycode Digit6 = '6';
inline constexpr Keycode Digit7 = '7';
inline constexpr Keycode Digit8 = '8';
inline constexpr Keycode Digit9 = '9';
inline constexpr Keycode LeftBracket = '[';
inline constexpr Keycode RightBracket = ']';
inline constexpr Keycode A = 'a';
inline constexpr Keycode B = 'b';
inline constexpr Keycode C = 'c';
inline constexpr Keycode D = 'd';
inline constexpr Keycode E = 'e';
inline constexpr Keycode F = 'f';
inline constexpr Keycode G = 'g';
inline constexpr Keycode H = 'h';
inline constexpr Keycode I = 'i';
inline constexpr Keycode J = 'j';
inline constexpr Keycode K = 'k';
inline constexpr Keycode L = 'l';
inline constexpr Keycode M = 'm';
inline constexpr Keycode N = 'n';
inline constexpr Keycode O = 'o';
inline constexpr Keycode P = 'p';
inline constexpr Keycode Q = 'q';
inline constexpr Keycode R = 'r';
inline constexpr Keycode S = 's';
inline constexpr Keycode T = 't';
inline constexpr Keycode U = 'u';
inline constexpr Keycode V = 'v';
inline constexpr Keycode W = 'w';
inline constexpr Keycode X = 'x';
inline constexpr Keycode Y = 'y';
inline constexpr Keycode Z = 'z';
inline constexpr Keycode Delete = 127;
inline constexpr Keycode CapsLock = physical_key(place::CapsLock);
inline constexpr Keycode F1 = physical_key(place::F1);
inline constexpr Keycode F2 = physical_key(place::F1 + 1);
inline constexpr Keycode F3 = physical_key(place::F1 + 2);
inline constexpr Keycode F4 = physical_key(place::F1 + 3);
inline constexpr Keycode F5 = physical_key(place::F1 + 4);
inline constexpr Keycode F6 = physical_key(place::F1 + 5);
inline constexpr Keycode F7 = physical_key(place::F1 + 6);
inline constexpr Keycode F8 = physical_key(place::F1 + 7);
inline constexpr Keycode F9 = physical_key(place::F1 + 8);
inline constexpr Keycode F10 = physical_key(place::F1 + 9);
inline constexpr Keycode F11 = physical_key(place::F1 + 10);
inline constexpr Keycode F12 = physical_key(place::F1 + 11);
inline constexpr Keycode ScrollLock = physical_key(place::ScrollLock);
inline constexpr Keycode Home = physical_key(place::Home);
inline constexpr Keycode PageUp = physical_key(place::PageUp);
inline constexpr Keycode End = physical_key(place::End);
inline constexpr Keycode PageDown = physical_key(place::PageDown);
inline constexpr Keycode Right = physical_key(place::Right);
inline constexpr Keycode Left = physical_key(place::Left);
inline constexpr Keycode Down = physical_key(place::Down);
inline constexpr Keycode Up = physical_key(place::Up);
inline constexpr Keycode NumLock = physical_key(place::NumLock);
inline constexpr Keycode LCtrl = physical_key(place::LCtrl);
inline constexpr Keycode LShift = physical_key(place::LShift);
inline constexpr Keycode LAlt = physical_key(place::LAlt);
inline constexpr Keycode LGui = physical_key(place::LGui);
inline constexpr Keycode RCtrl = physical_key(place::RCtrl);
inline constexpr Keycode RShift = physical_key(place::RShift);
inline constexpr Keycode RAlt = physical_key(place::RAlt);
inline constexpr Keycode RGui = physical_key(place::RGui);
inline constexpr Keycode Mode = physical_key(place::Mode);
}  // namespace key

namespace mod {
inline constexpr Keymod LShift = 0x0001;
inline constexpr Keymod RShift = 0x0002;
inline constexpr Keymod LCtrl = 0x0040;
inline constexpr Keymod RCtrl = 0x0080;
inline constexpr Keymod LAlt = 0x0100;
inline constexpr Keymod RAlt = 0x0200;
inline constexpr Keymod LGui = 0x0400;
inline constexpr Keymod RGui = 0x0800;
inline constexpr Keymod Num = 0x1000;
inline constexpr Keymod Caps = 0x2000;
inline constexpr Keymod Mode = 0x4000;
inline constexpr Keymod Shift = LShift | RShift;
inline constexpr Keymod Ctrl = LCtrl | RCtrl;
inline constexpr Keymod Alt = LAlt | RAlt;
inline constexpr Keymod Gui = LGui | RGui;
}  // namespace mod

}  // namespace media

}  // namespace korvel

// Key positions (KeyboardEvent.code, the key's place on a US keyboard
// whatever the layout) to the bytes a PC keyboard sends in scan-code set 1,
// as the window front end maps them (src/frontend/sdl/keymap.cpp): the make
// code on press and at each typematic repeat, the make code + 80h on
// release, E0h before each for the grey keys.

const GREY = 0x100;

const LETTERS = [
  0x1e, 0x30, 0x2e, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
  0x31, 0x18, 0x19, 0x10, 0x13, 0x1f, 0x14, 0x16, 0x2f, 0x11, 0x2d, 0x15, 0x2c,
];

const CODES = new Map([
  ['Digit1', 0x02], ['Digit2', 0x03], ['Digit3', 0x04], ['Digit4', 0x05], ['Digit5', 0x06],
  ['Digit6', 0x07], ['Digit7', 0x08], ['Digit8', 0x09], ['Digit9', 0x0a], ['Digit0', 0x0b],
  ['Enter', 0x1c], ['Escape', 0x01], ['Backspace', 0x0e], ['Tab', 0x0f], ['Space', 0x39],
  ['Minus', 0x0c], ['Equal', 0x0d], ['BracketLeft', 0x1a], ['BracketRight', 0x1b],
  ['Backslash', 0x2b], ['IntlHash', 0x2b], ['Semicolon', 0x27], ['Quote', 0x28], ['Backquote', 0x29],
  ['Comma', 0x33], ['Period', 0x34], ['Slash', 0x35], ['CapsLock', 0x3a],
  ['F1', 0x3b], ['F2', 0x3c], ['F3', 0x3d], ['F4', 0x3e], ['F5', 0x3f], ['F6', 0x40],
  ['F7', 0x41], ['F8', 0x42], ['F9', 0x43], ['F10', 0x44], ['F11', 0x57], ['F12', 0x58],
  ['ScrollLock', 0x46],
  ['Insert', GREY | 0x52], ['Home', GREY | 0x47], ['PageUp', GREY | 0x49],
  ['Delete', GREY | 0x53], ['End', GREY | 0x4f], ['PageDown', GREY | 0x51],
  ['ArrowRight', GREY | 0x4d], ['ArrowLeft', GREY | 0x4b], ['ArrowDown', GREY | 0x50], ['ArrowUp', GREY | 0x48],
  ['NumLock', 0x45], ['NumpadDivide', GREY | 0x35], ['NumpadMultiply', 0x37],
  ['NumpadSubtract', 0x4a], ['NumpadAdd', 0x4e], ['NumpadEnter', GREY | 0x1c],
  ['Numpad1', 0x4f], ['Numpad2', 0x50], ['Numpad3', 0x51], ['Numpad4', 0x4b], ['Numpad5', 0x4c],
  ['Numpad6', 0x4d], ['Numpad7', 0x47], ['Numpad8', 0x48], ['Numpad9', 0x49], ['Numpad0', 0x52],
  ['NumpadDecimal', 0x53], ['IntlBackslash', 0x56], ['ContextMenu', GREY | 0x5d],
  ['ControlLeft', 0x1d], ['ShiftLeft', 0x2a], ['AltLeft', 0x38], ['MetaLeft', GREY | 0x5b], ['OSLeft', GREY | 0x5b],
  ['ControlRight', GREY | 0x1d], ['ShiftRight', 0x36], ['AltRight', GREY | 0x38],
  ['MetaRight', GREY | 0x5c], ['OSRight', GREY | 0x5c],
]);
for (let i = 0; i < 26; i++) CODES.set(`Key${String.fromCharCode(65 + i)}`, LETTERS[i]);

// The bytes for a press (down) or release of the key at code; empty for a
// key the PC keyboard does not have, and for the release of Pause (which
// sends its whole sequence on press).
export function keyBytes(code, down) {
  if (code === 'PrintScreen') {
    // A fake left Shift around the grey 37h.
    return down ? [0xe0, 0x2a, 0xe0, 0x37] : [0xe0, 0xb7, 0xe0, 0xaa];
  }
  if (code === 'Pause') {
    return down ? [0xe1, 0x1d, 0x45, 0xe1, 0x9d, 0xc5] : [];
  }
  const entry = CODES.get(code);
  if (entry === undefined) return [];
  const make = entry & 0x7f;
  const last = down ? make : make | 0x80;
  return entry & GREY ? [0xe0, last] : [last];
}

// The page's keyboard translation (src/hosts/web/page.js), run by node: each key-down
// the browser reports and the key the program gets, if any.
//   node tests/web/keys_test.js

'use strict';
const fs = require('fs');
const path = require('path');
const vm = require('vm');

const source = fs.readFileSync(path.join(__dirname, '..', '..', 'src', 'hosts', 'web', 'page.js'), 'utf8');
const sandbox = { location: { search: '' }, TextEncoder };
vm.runInNewContext(source, sandbox);
const translate = sandbox.slingshotPage.translateKey;

function down(key, code, mods = {}) {
  return {
    key, code, repeat: false, isComposing: false, keyCode: 0,
    altKey: !!mods.alt, ctrlKey: !!mods.ctrl, metaKey: !!mods.meta, shiftKey: !!mods.shift,
    getModifierState: (m) => m === 'AltGraph' && !!mods.altGraph,
  };
}
const ext = (code) => [0, code];

const cases = [
  // Characters, as typed, in UTF-8.
  ['a', down('a', 'KeyA'), [0x61]],
  ['shifted S', down('S', 'KeyS', { shift: true }), [0x53]],
  ['space', down(' ', 'Space'), [0x20]],
  ['é', down('é', 'Quote'), [0xC3, 0xA9]],
  ['€ by AltGr on Linux', down('€', 'KeyE', { altGraph: true }), [0xE2, 0x82, 0xAC]],
  ['@ by AltGr on Windows (Ctrl+Alt)', down('@', 'KeyQ', { altGraph: true, ctrl: true, alt: true }), [0x40]],
  ['a character beyond 16 bits', down('\u{1F600}', ''), [0xF0, 0x9F, 0x98, 0x80]],
  ['keypad digit with Num Lock on', down('7', 'Numpad7'), [0x37]],
  // Keys with a control character.
  ['Enter', down('Enter', 'Enter'), [13]],
  ['keypad Enter', down('Enter', 'NumpadEnter'), [13]],
  ['ESC', down('Escape', 'Escape'), [27]],
  ['Backspace', down('Backspace', 'Backspace'), [8]],
  // Keys without a character: the PC's codes.
  ['F1', down('F1', 'F1'), ext(59)],
  ['F4', down('F4', 'F4'), ext(62)],
  ['F10', down('F10', 'F10'), ext(68)],
  ['arrow up', down('ArrowUp', 'ArrowUp'), ext(72)],
  ['arrow left', down('ArrowLeft', 'ArrowLeft'), ext(75)],
  ['keypad 7 with Num Lock off', down('Home', 'Numpad7'), ext(71)],
  ['keypad 5 with Num Lock off', down('Clear', 'Numpad5'), ext(255)],
  ['Delete', down('Delete', 'Delete'), ext(83)],
  ['Page Down', down('PageDown', 'PageDown'), ext(81)],
  ['F13', down('F13', 'F13'), ext(255)],
  // Alt with a letter or digit: by the key's place, whatever the layout.
  ['Alt+Q', down('q', 'KeyQ', { alt: true }), ext(16)],
  ['Alt+A', down('a', 'KeyA', { alt: true }), ext(30)],
  ['Alt+M', down('m', 'KeyM', { alt: true }), ext(50)],
  ['Alt+Z on a German keyboard (the key left of X)', down('y', 'KeyZ', { alt: true }), ext(44)],
  ['Alt+1', down('1', 'Digit1', { alt: true }), ext(120)],
  ['Alt+0', down('0', 'Digit0', { alt: true }), ext(129)],
  ['Alt+Enter', down('Enter', 'Enter', { alt: true }), 'fullscreen'],
  // The browser's own: moving the focus,
  ['Tab', down('Tab', 'Tab'), null],
  ['Shift+Tab', down('Tab', 'Tab', { shift: true }), null],
  ['F6', down('F6', 'F6'), null],
  // reloading, the developer tools, closing, going back...
  ['F5', down('F5', 'F5'), null],
  ['F11', down('F11', 'F11'), null],
  ['F12', down('F12', 'F12'), null],
  ['Ctrl+R', down('r', 'KeyR', { ctrl: true }), null],
  ['Ctrl+Shift+I', down('I', 'KeyI', { ctrl: true, shift: true }), null],
  ['Meta+Q', down('q', 'KeyQ', { meta: true }), null],
  ['Alt+arrow left (back)', down('ArrowLeft', 'ArrowLeft', { alt: true }), null],
  ['Alt+F4', down('F4', 'F4', { alt: true }), null],
  ['volume up', down('AudioVolumeUp', 'AudioVolumeUp'), null],
  // Keys that bring no key of their own.
  ['Shift alone', down('Shift', 'ShiftLeft', { shift: true }), null],
  ['Alt alone', down('Alt', 'AltLeft', { alt: true }), null],
  ['AltGr alone', down('AltGraph', 'AltRight', { altGraph: true }), null],
  ['Caps Lock', down('CapsLock', 'CapsLock'), null],
  ['a dead key', down('Dead', 'BracketLeft'), null],
  ['an unknown key', down('Unidentified', ''), null],
  ['IME composition', Object.assign(down('a', 'KeyA'), { isComposing: true }), null],
  ['IME key-down', Object.assign(down('Process', 'KeyA'), { keyCode: 229 }), null],
];

let failed = 0;
for (const [name, event, want] of cases) {
  const got = translate(event);
  const same = JSON.stringify(got === undefined ? 'undefined' : got) === JSON.stringify(want);
  if (!same) {
    ++failed;
    console.log(`FAILED  ${name}: got ${JSON.stringify(got)}, want ${JSON.stringify(want)}`);
  }
}
console.log(`${cases.length - failed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);

// The page's side of the browser host (src/hosts/web/browser_host.cpp): the
// canvas, the keyboard and the touch keys, the waits, full screen, the line
// shown once the program has ended, and the text for screen readers. The
// build puts this file into the page before the program, with runs.js (the
// help, saving and the table of runs), sound.js and start.js, which sets
// them up once the page has loaded.

var slingshotPage = (function () {
  'use strict';

  var width = 640, height = 480;

  // Keys as the program reads them (src/core/keys.hpp): a character
  // key is its character in UTF-8, a key without one is NUL and the PC
  // keyboard's code for it.
  function extended(code) { return [0, code]; }
  var otherKey = extended(255);
  var namedKeys = {
    Enter: [13], Escape: [27], Backspace: [8],
    F1: extended(59), F2: extended(60), F3: extended(61), F4: extended(62),
    F7: extended(65), F8: extended(66), F9: extended(67), F10: extended(68),
    Home: extended(71), ArrowUp: extended(72), PageUp: extended(73), ArrowLeft: extended(75),
    ArrowRight: extended(77), End: extended(79), ArrowDown: extended(80), PageDown: extended(81),
    Insert: extended(82), Delete: extended(83),
    // The keypad's 5 with Num Lock off, and keys the program has no code for.
    Clear: otherKey, ContextMenu: otherKey, Pause: otherKey,
  };
  // Alt with a letter or digit: the PC's codes, by the key's place on the
  // keyboard as on the desktop.
  var altRows = [['QWERTYUIOP', 16], ['ASDFGHJKL', 30], ['ZXCVBNM', 44]];
  function altCode(code) {
    var m = /^Key([A-Z])$/.exec(code);
    if (m) {
      for (var r = 0; r < altRows.length; ++r) {
        var at = altRows[r][0].indexOf(m[1]);
        if (at >= 0) return altRows[r][1] + at;
      }
    }
    m = /^Digit([0-9])$/.exec(code);
    if (m) return 120 + (m[1] === '0' ? 9 : Number(m[1]) - 1);
    return -1;
  }

  var encoder = new TextEncoder();
  function utf8(text) { return Array.from(encoder.encode(text)); }

  function isAltGraph(e) { return !!(e.getModifierState && e.getModifierState('AltGraph')); }

  // What a key-down means to the program: the key's bytes, 'fullscreen'
  // for Alt+Enter, or null for a key that stays the browser's (F5, F11,
  // F12, shortcuts with Ctrl or Meta, Alt with other keys, media keys) or
  // that brings no key of its own (modifiers, dead keys, IME composition).
  function translateKey(e) {
    if (e.isComposing || e.keyCode === 229) return null;
    var key = e.key;
    var altGraph = isAltGraph(e);
    if (!altGraph && (e.ctrlKey || e.metaKey)) return null;
    var character = typeof key === 'string' && key.length > 0 && key.length === String.fromCodePoint(key.codePointAt(0)).length;
    if (e.altKey && !altGraph) {
      if (key === 'Enter') return 'fullscreen';
      var code = altCode(e.code || '');
      return code >= 0 ? extended(code) : null;
    }
    if (character) return utf8(key);
    // Tab, Shift+Tab and F6 move the browser's focus between the page's
    // controls and its own bars.
    if (key === 'Tab' || key === 'F6') return null;
    if (Object.prototype.hasOwnProperty.call(namedKeys, key)) return namedKeys[key];
    if (/^F(1[3-9]|2[0-4])$/.test(key)) return otherKey;
    return null;
  }

  var canvas = null, stage = null, picture = null, endedLine = null;
  // The picture as shown: a canvas of the display's own pixels, drawn by
  // the program's scaler; canvas#screen beneath it, unseen and not drawn
  // on, takes the keyboard's focus and taps (the 640 x 480 screen itself
  // is screenImage()'s).
  var display = null, displayContext = null, displaySize = [];
  var displayImage = null; // the program's picture, as putDisplay last saw it
  var wholeScale = false; // ?scale=whole in the page's address
  var areaChanged = false;
  var area = null;          // [width, height] in device pixels, once measured
  var endedSaid = false;    // the ended line has been said since the end
  var keys = [];            // { bytes, repeat }, oldest first
  var keyWaiter = null;     // resumes the program once a key comes
  var restartWaiter = null; // resumes it once the user starts it again
  // Keys that come while the program waits for the clock or the display
  // are few; the bound only keeps a stuck page from growing without end.
  // The program's own buffer applies the real rules (ESC first, repeats
  // only while nothing waits, 15 keys).
  var maxWaiting = 64;
  var stats = { busyMs: 0, wakes: 0, firstPutMs: -1, resumedAt: -1 };
  var screenAt = 0;         // the screen's colour numbers in the program's memory, once it has shown one
  var paletteAt = 0;        // and the palette's colours

  // What the program's waits are resumed through (src/programs/web_main.cpp):
  // what it waited for has come; after ESC, the user asks for a new start
  // (1) or the picture's area has changed (0).
  function programWoken() { _slingshot_page_woken(); }
  function restartAsked(asked) { _slingshot_page_restart(asked); }

  // Resumes the program after the current event has been handled.
  function resume(wake, value) {
    Promise.resolve().then(function () {
      stats.resumedAt = performance.now();
      ++stats.wakes;
      wake(value);
    });
  }
  // The program is about to give the thread back.
  function sleeping() {
    if (stats.resumedAt >= 0) stats.busyMs += performance.now() - stats.resumedAt;
    stats.resumedAt = -1;
  }

  // The picture's area changed: the program draws it again at the new
  // size, woken if it waits for a key or a new start.
  function fit() {
    areaChanged = true;
    setRing();
    if (keyWaiter) {
      var wake = keyWaiter;
      keyWaiter = null;
      resume(wake);
    } else if (restartWaiter) {
      var again = restartWaiter;
      restartWaiter = null;
      resume(again, 0);
    }
  }

  // The room for the focus ring around the picture, in whole device
  // pixels: the picture's corner then falls on a device pixel at any zoom.
  var ring = '';
  function setRing() {
    var ratio = window.devicePixelRatio || 1, room = Math.round(4 * ratio) / ratio + 'px';
    if (room !== ring) stage.style.setProperty('--ring', ring = room);
  }

  // Both canvases where the program put the picture, in CSS pixels; set
  // only when that changes, as each setting costs the page a new layout.
  var placed = '';
  function place(width, height, left, top) {
    var ratio = window.devicePixelRatio || 1;
    var at = [width, height, left, top, ratio].join(' ');
    if (at === placed) return;
    placed = at;
    // Sized in device pixels and scaled down by the ratio, so that no
    // fraction of a CSS pixel makes the browser stretch it by a row.
    [display, canvas].forEach(function (c) {
      c.style.width = width + 'px';
      c.style.height = height + 'px';
      c.style.transform = 'scale(' + (1 / ratio) + ')';
      c.style.left = (left / ratio) + 'px';
      c.style.top = (top / ratio) + 'px';
    });
  }
  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(function () {});
    } else if (stage.requestFullscreen) {
      stage.requestFullscreen().catch(function () {});
    }
  }

  function restart() {
    if (!restartWaiter) return;
    var wake = restartWaiter;
    restartWaiter = null;
    endedLine.hidden = true;
    keys = [];
    endedSaid = false;
    follow('question', 1);
    focusHome();
    resume(wake, 1);
  }

  function isEnter(bytes) { return bytes.length === 1 && bytes[0] === 13; }

  // Every key the program gets comes this way, typed or tapped.
  function press(bytes, repeat) {
    keyPressed();
    // A run taken back to a frame is the program's own again first.
    slingshotViews.leave();
    if (restartWaiter) {
      if (isEnter(bytes) && !repeat) restart();
      return;
    }
    var escape = bytes.length === 1 && bytes[0] === 27;
    if (keys.length < maxWaiting || escape) keys.push({ bytes: bytes, repeat: repeat });
    if (keyWaiter) {
      var wake = keyWaiter;
      keyWaiter = null;
      resume(wake);
    }
  }

  // Where keys typed are the program's: the keys field, the picture, or
  // the page itself. On a button Enter and Space press it, as on any
  // button; elsewhere the keys are the browser's.
  function typedForTheProgram(target) {
    return !target || target === document.body || target === document.documentElement || target === canvas ||
      target === typed;
  }

  // Only keys that are the program's are taken from the browser; the rest
  // (reload, the developer tools, closing the tab, moving the focus...)
  // keep their meaning.
  function onKeyDown(e) {
    if (!typedForTheProgram(e.target)) return;
    var bytes = translateKey(e);
    if (bytes === 'fullscreen') {
      e.preventDefault();
      if (!e.repeat) toggleFullscreen();
      return;
    }
    if (!bytes || (restartWaiter && !isEnter(bytes))) return;
    e.preventDefault();
    press(bytes, !!e.repeat);
  }

  // What a touch key sends. Go is a key without a character: it starts,
  // resumes and continues as any key does, and types nothing into an answer.
  var touchKeys = { y: utf8('y'), n: utf8('n'), s: utf8('s'), Enter: [13], Escape: [27], go: otherKey };

  // The parts of the page around the program: what happens in them is
  // not the program's.
  function ownPart(target) {
    return !!(target && target.closest && target.closest('#bar, #runs, #help-panel, #explore'));
  }

  // Touch keys show where touch is the main way in, or once a finger is used;
  // the page's words then say tap, and leave out the keyboard's shortcuts.
  function useTouch() {
    if (document.documentElement.classList.contains('touch')) return;
    document.documentElement.classList.add('touch');
    document.getElementById('help-keys').textContent =
      '{{page.help_keys_touch}}';
    document.getElementById('ended-text').textContent =
      '{{page.ended_touch}}';
    fit();
  }

  // Full-screen buttons, where the browser allows full screen; each says
  // what a press does now.
  function setUpFullScreen() {
    var buttons = document.querySelectorAll('.full-screen');
    var name = function () {
      for (var i = 0; i < buttons.length; ++i) {
        var full = !!document.fullscreenElement;
        buttons[i].setAttribute('aria-label', full ? '{{page.leave_full_screen}}' : '{{page.full_screen}}');
        if (buttons[i].id === 'full-screen') buttons[i].textContent = full ? '{{page.leave_full_screen}}' : '{{page.full_screen}}';
      }
    };
    for (var i = 0; i < buttons.length; ++i) {
      buttons[i].hidden = !document.fullscreenEnabled;
      buttons[i].addEventListener('pointerdown', function (e) { e.preventDefault(); });
      buttons[i].addEventListener('click', function (e) {
        e.stopPropagation();
        toggleFullscreen();
      });
    }
    document.addEventListener('fullscreenchange', name);
    name();
  }

  function setUpTouch() {
    if (window.matchMedia && window.matchMedia('(pointer: coarse)').matches) useTouch();
    document.addEventListener('touchstart', useTouch, { passive: true });
    var buttons = document.querySelectorAll('#keys button[data-key]');
    for (var i = 0; i < buttons.length; ++i) {
      var button = buttons[i];
      // A tap or click leaves the keyboard's focus where it was.
      button.addEventListener('pointerdown', function (e) { e.preventDefault(); });
      button.addEventListener('click', (function (bytes) {
        return function (e) {
          e.stopPropagation();
          press(bytes, false);
        };
      })(touchKeys[button.getAttribute('data-key')]));
    }
    document.getElementById('again').addEventListener('click', function (e) {
      e.stopPropagation();
      restart();
    });
    document.getElementById('hide-help').addEventListener('click', function (e) {
      e.stopPropagation();
      document.getElementById('help').hidden = true;
      fit();
      focusHome();
    });
  }

  function setUp() {
    if (canvas) return;
    wholeScale = /[?&]scale=whole(&|$)/.test(location.search);
    canvas = document.getElementById('screen');
    stage = document.getElementById('stage');
    picture = document.getElementById('picture');
    endedLine = document.getElementById('ended');
    display = document.getElementById('display');
    setRing();
    displayContext = display.getContext('2d', { alpha: false });
    setUpControls();
    setUpSpeech();
    document.addEventListener('keydown', onKeyDown);
    if (typeof slingshotEarlyKeys !== 'undefined' && slingshotEarlyKeys) {
      slingshotEarlyKeys.forEach(onKeyDown);
      slingshotEarlyKeys = null;
    }
    document.addEventListener('click', function (e) {
      // The page's own bar, the table of runs and the help keep a click;
      // elsewhere a click leaves the focus where keys are typed.
      if (ownPart(e.target)) return;
      if (!(e.target.closest && e.target.closest('button, input'))) focusHome();
      // A tap on the picture is the Go key.
      if (!restartWaiter && e.target === canvas && document.documentElement.classList.contains('touch')) {
        press(touchKeys.go, false);
      }
      restart();
    });
    setUpTouch();
    setUpFullScreen();
    window.addEventListener('resize', fit);
    // The picture's area changes too when the lines around it do.
    if (window.ResizeObserver) new ResizeObserver(function () { fit(); }).observe(picture);
    document.addEventListener('fullscreenchange', fit);
    watchPixelRatio();
  }

  // Moved to a screen of another pixel density, the page gets no resize.
  function watchPixelRatio() {
    if (!window.matchMedia) return;
    window.matchMedia('(resolution: ' + (window.devicePixelRatio || 1) + 'dppx)')
      .addEventListener('change', function () { fit(); watchPixelRatio(); }, { once: true });
  }

  // ---- The keys field and the control bar ----
  //
  // Answers are typed into a real text field labelled with the question,
  // so that a screen reader hands it the keys as it does any text field;
  // what is typed there goes to the program as the same keys, and the
  // field shows what the program has taken of the answer. Between the
  // questions the field is labelled with what keys do at that moment.
  var typed = null, typedLabel = null, controls = null;
  var stageNow = 'question';
  // The buttons each stage shows, the first of them where the focus goes
  // when the button it was on goes away.
  var stageButtons = {
    question: ['end'],
    start: ['start', 'end'],
    run: ['pause', 'end'],
    paused: ['step', 'resume', 'end'],
    end: ['next', 'end'],
  };
  var stageLabels = {
    question: '{{page.answer}}',
    start: '{{page.keys_start}}',
    run: '{{page.keys_run}}',
    paused: '{{page.keys_paused}}',
    end: '{{page.keys_end}}',
  };
  // What each button sends: Start, Resume and Start again are the Go key.
  var buttonKeys = { start: otherKey, pause: utf8('s'), step: utf8('s'), resume: otherKey, next: otherKey, end: [27] };

  // Where the keyboard's focus belongs when nothing else has it: the keys
  // field; on a touch screen, where a field would bring up the on-screen
  // keyboard, the page itself. Never scrolled to: the picture stays where
  // it is.
  function focusHome() {
    if (!typed) return;
    if (restartWaiter) document.getElementById('again').focus({ preventScroll: true });
    else if (!document.documentElement.classList.contains('touch')) {
      typed.focus({ preventScroll: true });
      showInColumn(typed);
    }
    else if (document.activeElement && !shown(document.activeElement)) document.activeElement.blur();
  }

  // The column beside the picture, which scrolls on its own, scrolled to
  // show `element`.
  function showInColumn(element) {
    var side = document.getElementById('side'), column = side.getBoundingClientRect(),
        at = element.getBoundingClientRect();
    if (at.bottom > column.bottom) side.scrollTop += at.bottom - column.bottom;
    if (at.top < column.top) side.scrollTop -= column.top - at.top;
  }

  function shown(element) { return !!element && !element.hidden && element.getClientRects().length > 0; }

  // The cycle has come to `stageName` (question `n` of `count` for a
  // question; the count as the program last gave it when not given).
  var questionCount = 0;
  function follow(stageName, n, count) {
    if (count) questionCount = count;
    if (!typed) return;
    stageNow = stageName;
    var wanted = stageButtons[stageName] || [];
    var focused = document.activeElement;
    Object.keys(buttonKeys).forEach(function (name) {
      document.getElementById(name).hidden = wanted.indexOf(name) < 0;
    });
    controls.hidden = stageName === 'ended';
    slingshotViews.follow(stageName);
    if (stageName !== 'question') setTypedLabel(stageLabels[stageName] || '');
    else setTypedLabel('{{page.answer_to_question}}'.replace('{n}', n).replace('{count}', questionCount));
    echoed = '';
    typed.value = '';
    // The focus never stays on what is no longer shown.
    if (focused && focused !== document.body && !shown(focused)) {
      var first = wanted.length ? document.getElementById(wanted[0]) : null;
      if (first && focused.parentNode === controls && stageName !== 'question') first.focus();
      else focusHome();
    }
  }

  // A new label moves the field: where it has the focus, it stays in view.
  function setTypedLabel(text) {
    if (typedLabel.textContent === text) return;
    typedLabel.textContent = text;
    if (document.activeElement === typed) showInColumn(typed);
  }

  // The question being asked, as the field's label. The first is said by
  // the keys field taking the focus with it: said in the live region as
  // well, a screen reader would read it twice.
  var asked = false, firstAskedByFocus = false;
  function ask(text) {
    setUp();
    setTypedLabel(text);
    if (asked) return;
    asked = true;
    focusHome();
    firstAskedByFocus = document.activeElement === typed;
  }

  // What the program has taken of the answer being typed.
  var echoed = '';
  function echo(text) {
    setUp();
    echoed = text;
    if (typed.value !== text) typed.value = text;
  }

  function setUpControls() {
    typed = document.getElementById('typed');
    typedLabel = document.getElementById('typed-label');
    controls = document.getElementById('controls');
    Object.keys(buttonKeys).forEach(function (name) {
      document.getElementById(name).addEventListener('click', function (e) {
        e.stopPropagation();
        press(buttonKeys[name], false);
      });
    });
    // Text that comes without key-downs of its own (an on-screen keyboard,
    // pasting, an input method) is typed as the same characters; the field
    // goes back to showing what the program took of them.
    var typedIn = function () {
      var value = typed.value;
      var added = value.indexOf(echoed) === 0 ? value.slice(echoed.length) : value;
      typed.value = echoed;
      Array.from(added).forEach(function (c) { press(utf8(c), false); });
    };
    typed.addEventListener('input', function (e) { if (!e.isComposing) typedIn(); });
    typed.addEventListener('compositionend', typedIn);
  }

  // ---- The program's words: a live region, a caption and a log ----
  //
  // A screen reader silences its speech at each key press and drops what a
  // live region had put just before, and it reads what a live region gets
  // one message after the other, none cutting the one before. So the words
  // come in kinds:
  // - the answer to the student's own key (an answer with the next
  //   question, the start, a pause, a step, the resume, the end), put as
  //   soon as the reader has done with the key, before anything else;
  // - progress (m2 and m3 coming into view), put only once the message
  //   before has had time to be read, the newest replacing one not yet put,
  //   and none put more than staleMs after its moment: old news gives way;
  // - the encounter (the closest approach, m3's turn as m2 sees it):
  //   progress that never gives way, put with the progress after it;
  // - the report (the verdict, what m2 gave and the report's figures), put
  //   at once.
  // Words that a key cut are still said where they matter: the encounter
  // and the run's start, once, with the answer to the key; the encounter
  // and the newest progress not yet put go with the next answer, or before
  // the report, which follows them in time. Every message is kept in the
  // page's log of words, which the reader can browse, and the latest shows
  // as the caption under the picture; the report's stays there until the
  // next question.
  var spoken = null, caption = null, said = null;
  var speech = {
    // A little slower than a screen reader's usual pace (about 180 words
    // a minute), and a breath between two messages: time to press a key
    // before the next message begins.
    msPerCharacter: 70, msBetween: 600,
    // After a key press: the reader's own answer to the key (its echo)
    // and the silence it makes come first.
    keyGapMs: 250,
    staleMs: 2500,
    kept: 20,      // messages the live region keeps
    logged: 40,    // and the log
    // progress not yet put, oldest first: { text, at, matters (never gives
    // way), again (said again if a key cuts it), after (a hint after its
    // answer) }
    waiting: [],
    carried: [],   // words a key cut, or that wait for the next answer
    answer: null,  // the answer being gathered: { parts, again, report }
    freeAt: 0,     // when the last message put has been read
    keyAt: -1e9,   // when the student last pressed a key
    last: null,    // the last message put: { again: what a key may not cut, until }
    timer: null,
  };
  var captionKept = false; // the caption holds the report until the next question

  function setUpSpeech() {
    spoken = document.getElementById('spoken');
    caption = document.getElementById('caption');
    said = document.getElementById('said');
  }

  function readingMs(text) { return speech.msBetween + speech.msPerCharacter * text.length; }

  function appendLine(box, text, keep) {
    var line = document.createElement(box === said ? 'li' : 'p');
    line.textContent = text;
    box.appendChild(line);
    while (box.childNodes.length > keep) box.removeChild(box.firstChild);
  }

  // Puts a message in the live region; `again`: the words of it to be said
  // again if a key cuts it.
  function put(text, again) {
    var now = performance.now();
    // Progress is put once the reader is free: free at another time now.
    clearTimeout(speech.timer);
    speech.timer = null;
    speech.last = { again: again, until: now + readingMs(text) - speech.msBetween };
    speech.freeAt = now + readingMs(text);
    appendLine(spoken, text, speech.kept);
    // And in the window's title: WebKitGTK's Orca reads no live region, no
    // description and no alert, but reads the title each time it changes;
    // Firefox's and Chromium's read no title change, and hear the region.
    // Only the program's words go there, never the picture's frame number.
    // A title as it was is no change, and would not be read.
    document.title = document.title === text ? text + '\u00a0' : text;
  }

  function texts(messages) { return messages.map(function (m) { return m.text; }); }

  // The progress waiting, once the reader is free and not busy with a key.
  function putProgress() {
    clearTimeout(speech.timer);
    speech.timer = null;
    if (speech.waiting.length === 0 || speech.answer) return;
    var now = performance.now(), due = Math.max(speech.freeAt, speech.keyAt + speech.keyGapMs);
    if (now < due) {
      speech.timer = setTimeout(putProgress, Math.ceil(due - now));
      return;
    }
    var left = giveWay(now - speech.staleMs);
    if (left.length) {
      put(texts(left).join(' '), texts(left.filter(function (m) { return m.again; })));
    }
  }

  // Takes the progress waiting: of what does not matter, only the newest
  // since `since` is left; what matters is always left. Returns what is
  // left, oldest first.
  function giveWay(since) {
    var waiting = speech.waiting, fresh = waiting.filter(function (m) { return m.at >= since || m.after; });
    var newest = fresh[fresh.length - 1];
    speech.waiting = [];
    return waiting.filter(function (m) { return m === newest || m.matters; });
  }

  // The answer gathered in this moment, with what is to be said with it:
  // after the answer, or before the report, which follows it in time.
  function putAnswer() {
    var a = speech.answer;
    speech.answer = null;
    // The encounter put with it for the first time is said again if a key
    // cuts it, as the start is; what is said again is not.
    var left = giveWay(-Infinity), more = speech.carried.concat(texts(left));
    speech.carried = [];
    put((a.report ? more.concat(a.parts) : a.parts.concat(more)).join(' '),
        a.again.concat(texts(left.filter(function (m) { return m.again; }))));
  }

  // The student pressed a key: what the reader was saying is cut; what of
  // it matters (the run's start, whose figure is needed, the encounter) is
  // said again once, with the answer.
  function keyPressed() {
    var now = performance.now(), last = speech.last;
    speech.keyAt = now;
    if (last && last.again.length && now < last.until) {
      speech.carried = speech.carried.concat(last.again);
      last.again = [];
    }
  }

  var answerKinds = { question: 1, answer: 1, hint: 1, start: 1, report: 1, aside: 1 };

  // Says a message of a kind: 'question', 'answer', 'hint' (what keys do
  // now), 'start', 'progress', 'encounter', 'report', 'aside' (the answer
  // to a control of the page's own, the Explore panel's: the caption is
  // left to the program's words), or 'focused' (said by the control that
  // has just taken the focus: only logged and shown).
  function say(text, kind) {
    setUp();
    kind = kind || 'answer';
    appendLine(said, text, speech.logged);
    if (kind === 'question') captionKept = false;
    if (kind === 'focused' || (kind === 'question' && firstAskedByFocus)) {
      if (kind === 'question') firstAskedByFocus = false;
      caption.textContent = text;
      return;
    }
    if (kind === 'report') {
      caption.textContent = captionKept ? caption.textContent + ' ' + text : text;
      captionKept = true;
    } else if (!captionKept && kind !== 'aside') {
      caption.textContent = text;
    }
    // What keys do now, when it comes after the answer or the report it
    // belongs to has been put: it follows them once they have been read.
    var after = kind === 'hint' && !speech.answer;
    if (!answerKinds[kind] || after) {
      speech.waiting.push({ text: text, at: performance.now(), matters: kind === 'encounter' || after,
                            again: kind === 'encounter', after: after });
      if (!speech.timer) putProgress();
      return;
    }
    var a = speech.answer;
    if (!a) {
      a = speech.answer = { parts: [], again: [], report: false };
      // Gathered until the reader has done with the key, or until the end
      // of this turn of the page's loop: the moment's messages go as one.
      var wait = Math.max(0, speech.keyAt + speech.keyGapMs - performance.now());
      setTimeout(function () {
        putAnswer();
        if (speech.waiting.length) putProgress();
      }, Math.ceil(wait));
    }
    a.parts.push(text);
    if (kind === 'report') a.report = true;
    if (kind === 'start') a.again.push(text);
  }

  // An animation frame has come, and once it has been painted the program
  // goes on (waitForRefresh).
  function refreshed() { whenPainted(painted); }
  function painted() { resume(programWoken); }

  // An event of the page's own loop, after the next paint.
  var afterPaintChannel = null, afterPaint = [];
  function whenPainted(f) {
    if (!afterPaintChannel) {
      afterPaintChannel = new MessageChannel();
      afterPaintChannel.port1.onmessage = function () { afterPaint.shift()(); };
    }
    afterPaint.push(f);
    afterPaintChannel.port2.postMessage(0);
  }

  return {
    translateKey: translateKey,
    setUp: setUp,
    stats: stats,
    // Whether the program waits for a key or a new start (for the tests: a
    // screen they read is then the one the program has gone on from).
    waitingForInput: function () { return keyWaiter !== null || restartWaiter !== null; },
    started: function () {
      stats.resumedAt = performance.now();
    },
    takeKey: function (buffer, size) {
      if (keys.length === 0) return -1;
      var k = keys.shift();
      var n = Math.min(k.bytes.length, size);
      HEAPU8.set(k.bytes.slice(0, n), buffer);
      return n + (k.repeat ? 256 : 0);
    },
    // The screen as last shown, 640 x 480, red, green, blue and alpha
    // bytes, or null before the program has shown it. The program keeps the
    // screen's colour numbers and the palette up to date as it shows each
    // screen; reading them runs none of the program's code, so it is safe
    // at any moment: before the WebAssembly is ready, while the program
    // sleeps in a wait, after its memory has grown (HEAPU8 is then the grown
    // memory's).
    screenImage: function () {
      if (!screenAt) return null;
      var image = new Uint8Array(width * height * 4), words = new Uint32Array(image.buffer);
      var colours = HEAPU8.subarray(screenAt, screenAt + width * height);
      var palette = HEAPU32.subarray(paletteAt >> 2, (paletteAt >> 2) + 16);
      for (var i = 0; i < colours.length; ++i) words[i] = palette[colours[i]];
      return image;
    },
    screenAt: function (colours, palette) {
      screenAt = colours;
      paletteAt = palette;
    },
    // The device pixels the picture may fill, and whether it is scaled by
    // whole numbers, as three ints at out.
    displayArea: function (out) {
      // Measured once a change: reading the size lays the page out. The
      // box may be a fraction of a pixel wide; the picture never more.
      if (areaChanged || !area) {
        var ratio = window.devicePixelRatio || 1, box = picture.getBoundingClientRect();
        area = [Math.floor(box.width * ratio + 0.01), Math.floor(box.height * ratio + 0.01)];
        areaChanged = false;
      }
      HEAP32[out >> 2] = area[0];
      HEAP32[(out >> 2) + 1] = area[1];
      HEAP32[(out >> 2) + 2] = wholeScale ? 1 : 0;
    },
    // The part (x, y, w, h) of the picture, whose pixels are at `pixels`,
    // width x height, one row after the other. One image over the program's
    // picture serves every put, with the part as its dirty rectangle: in
    // each engine that costs less than a new image of the part's pixels.
    putDisplay: function (pixels, width, height, left, top, x, y, w, h) {
      // Set only when it changes (setting it clears the canvas); kept here,
      // as reading it back is a call into the page's document.
      if (displaySize[0] !== width || displaySize[1] !== height) {
        display.width = width;
        display.height = height;
        displaySize = [width, height];
      }
      // Made again when the picture moves or changes size, or when the
      // program's memory has grown: the image's view of the memory before
      // is then detached, and putting it would throw.
      if (!displayImage || displayImage.data.byteOffset !== pixels || displayImage.width !== width ||
          displayImage.height !== height || displayImage.data.buffer !== HEAPU8.buffer) {
        displayImage = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, pixels, width * height * 4), width, height);
      }
      displayContext.putImageData(displayImage, 0, 0, x, y, w, h);
      // The picture moves or changes size only drawn whole.
      if (w === width && h === height) place(width, height, left, top);
      if (stats.firstPutMs < 0) stats.firstPutMs = performance.now();
    },
    waitForKey: function () {
      sleeping();
      if (keys.length > 0 || areaChanged) resume(programWoken);
      else keyWaiter = programWoken;
    },
    sleepUntil: function (dueMs) {
      sleeping();
      (function later() {
        var left = dueMs - performance.now();
        if (left > 0) setTimeout(later, Math.ceil(left));
        else resume(programWoken);
      })();
    },
    // A picture put now is painted at the next animation frame; the
    // program goes on once it has been, so that every frame is seen.
    waitForRefresh: function () {
      sleeping();
      requestAnimationFrame(refreshed);
    },
    say: say,
    // A key for the program, as if typed (the page's address gives answers).
    press: press,
    ask: ask,
    echo: echo,
    follow: follow,
    speech: speech,
    describe: function (text) {
      canvas.setAttribute('aria-label', text);
    },
    // The page has stopped (slingshotFailed, in the page's shell): no
    // key or tap starts the program again.
    stopped: function () {
      restartWaiter = null;
      keyWaiter = null;
      follow('ended', 0);
    },
    waitForRestart: function () {
      sleeping();
      keys = [];
      keyWaiter = null;
      endedLine.hidden = false;
      // Said once, not again each time the picture is drawn afresh meanwhile;
      // the focus goes to Start again once, from the controls now hidden.
      if (!endedSaid) {
        follow('ended', 0);
        var again = document.getElementById('again');
        again.focus();
        // Start again is named by the ended line and its own word: taking
        // the focus, it says it, sooner than the live region would.
        say(document.getElementById('ended-text').textContent, document.activeElement === again ? 'focused' : 'answer');
      }
      endedSaid = true;
      if (areaChanged) resume(restartAsked, 0);
      else restartWaiter = restartAsked;
    },
  };
})();

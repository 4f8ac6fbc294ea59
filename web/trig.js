// SPDX-License-Identifier: GPL-3.0-or-later
// The page side of the browser host (web/web_host.cpp).
//
// The build puts this file in front of the JavaScript that Emscripten
// generates (--pre-js), so it shares that script's scope: `Module` is the
// Emscripten module and the EM_JS functions of web_host.cpp call `trigPage`.
//
// The course draws its own screens into its display model; this side only
//  - copies each frame's native-size RGBA into a hidden canvas and scales it
//    onto the visible one: the largest 4:3 rectangle that fits, made by a
//    whole-number nearest-neighbour enlargement and one smooth step for the
//    last fraction (as the window host does), so pixels stay crisp and
//    every source row comes out equally tall;
//  - shows the text cursor as a blinking bar laid over the canvas, so the
//    canvas holds exactly the model's pixels;
//  - hands keydowns to C++ (trig_key_down), which maps them to PC codes,
//    and wakes the program when it waits for a key; a tap on the screen,
//    the key bar's buttons and what is typed into the hidden field (the
//    phone's own keyboard) go the same way, as the keys they stand for;
//  - lays out the screen with the help line and the key bar under it
//    (portrait) or beside it (landscape), whichever leaves it larger;
//  - keeps the keys for the course area (#course, role="application"):
//    they go to the course only while it has the focus, and Tab and
//    Shift+Tab always move on to the page's controls;
//  - keeps two live regions beside the canvas with the screen's text in
//    reading order (trig_reading_text), once the screen has settled: a
//    drill's verdict in an assertive one, the rest (a page turn) in a
//    polite one; they are the only announcers of the screen;
//  - says in the help line and in the key list what the keys do on the
//    screen shown;
//  - on a narrow screen shows an 80-column text screen as its text, large,
//    in place of the picture, with a button to switch between the two;
//  - registers the service worker (web/sw.js) that keeps the course
//    working offline;
//  - plays the speaker as a WebAudio square wave, after the key that caused
//    it has been handled;
//  - says when the course has ended and offers to start again.
// For tests it records when frames, keys and tone requests happened.
//
// Emscripten's JavaScript minifier renames local names but not shorthand
// object properties, so every object here spells out `name: value`.

var trigPage = (function () {
  'use strict';

  // Tone start and stop are ramped over this long, which avoids clicks.
  const kRampSeconds = 0.004;
  // A modest square wave.
  const kToneLevel = 0.15;
  // The audio context is suspended once it has been silent this long.
  const kAudioIdleMs = 1000;
  // Key results from C++ (trig::KeyResult).
  const kIgnored = 0;
  const kBreak = 2;
  const kFullscreen = 3;

  const page = {
    // 'loading', 'busy' (the program runs), 'key' (waits for a key),
    // 'pause' (waits for time to pass), 'done', 'failed'.
    state: 'loading',
    frames: 0,             // frames with new pixels shown so far
    firstFrameAt: null,    // performance.now() of the first one
    presentTimes: [],      // performance.now() of every update: pixels or cursor
    keyWaits: 0,           // times the program began to wait for a key
    keysTaken: 0,          // keydowns that gave the course something
    keyToFrameMs: [],      // keydown to the next update of canvas or cursor
    keyToPaintMs: [],      // keydown to the animation frame after that update
    sounds: [],            // speaker requests: {at, hz}; hz 0 is silence
    audio: [],             // when each request reached WebAudio: {at, hz, state}
    status: null,          // the exit status, once the course has ended
    readings: [],          // every text the live regions were brought up to
    verdicts: [],          // every verdict line the assertive region said
  };

  // The records above keep their last this many entries.
  const kRecordLength = 10000;
  function remember(list, value) {
    list.push(value);
    if (list.length > kRecordLength) list.shift();
  }

  const el = (id) => document.getElementById(id);
  const view = el('view');
  const viewCtx = view.getContext('2d', { alpha: false });
  const cursor = el('cursor');
  const notice = el('notice');
  const noticeHe = el('notice-he');
  const noticeEn = el('notice-en');
  const again = el('again');
  const panel = el('panel');
  const help = el('help');
  const bar = el('bar');
  const typing = el('typing');
  const keyboardButton = el('keyboard');
  const barToggle = el('bar-toggle');
  const keysDialog = el('keys');
  const reading = el('reading');
  const verdictRegion = el('verdict');
  const course = el('course');
  const textView = el('textview');
  const viewToggle = el('view-toggle');
  const helpHe = el('help-he');
  const helpEn = el('help-en');

  // The frame at native size, and its whole-number enlargement.
  const native = document.createElement('canvas');
  native.width = 0;
  native.height = 0;
  const nativeCtx = native.getContext('2d', { alpha: false, willReadFrequently: true });
  const enlarged = document.createElement('canvas');
  const enlargedCtx = enlarged.getContext('2d', { alpha: false });
  let nativeImage = null;

  // The 4:3 area on the screen, in device pixels.
  let rect = { x: 0, y: 0, w: 0, h: 0 };
  let dpr = 1;
  let cursorCell = { col: 0, row: 0, rgb: 0 };

  // Narrower than this (CSS pixels), an 80-column text screen is shown as
  // its text; one tap on the button switches to the picture and back.
  const kNarrow = 600;
  let preferText = true;
  page.textView = false;

  let wakeForKey = null;
  let keyAt = null;  // performance.now() of the first key since the last update

  // ---- Presenting ---------------------------------------------------------

  // The smallest key of the bar, in CSS pixels (a thumb needs 44; see
  // #bar in index.html), and the gaps between keys.
  const kKeySize = 48;
  const kGap = 6;
  // The picture is made a whole number of device pixels per source row
  // (every row equally tall, no smoothing between rows) when that costs it
  // no more than this share of its height.
  const kSnapLoss = 0.1;

  // The largest 4:3 picture inside w x h device pixels.
  function fit(w, h) {
    w = Math.max(1, Math.floor(w));
    h = Math.max(1, Math.floor(h));
    let ph = Math.min(h, Math.floor(w * 3 / 4));
    const rows = Math.floor(ph / 200) * 200;
    if (rows > 0 && rows >= ph * (1 - kSnapLoss)) ph = rows;
    return { w: Math.min(w, Math.round(ph * 4 / 3)), h: ph };
  }

  // The height the panel needs when it is `width` CSS pixels wide, in the
  // layout (below or beside) the body's class says.
  function panelHeight(width) {
    panel.style.width = width + 'px';
    panel.style.height = 'auto';
    return panel.offsetHeight;
  }

  function layout() {
    dpr = window.devicePixelRatio || 1;
    const W = window.innerWidth;
    const H = window.innerHeight;
    const barOn = document.body.classList.contains('bar-on');
    const asText = showAsText();

    // Below: the panel under the picture, the full width.
    document.body.classList.remove('beside');
    const belowPanel = panelHeight(W);
    const below = fit(W * dpr, (H - belowPanel) * dpr);
    // Beside: the panel on the right, five keys wide with the bar, a
    // column of text without it.
    document.body.classList.add('beside');
    const besideMin = barOn ? 5 * kKeySize + 6 * kGap : 200;
    const beside = fit((W - besideMin) * dpr, H * dpr);
    const besideFits = panelHeight(Math.max(besideMin, W - beside.w / dpr)) <= H;
    const useBeside = besideFits && beside.h > below.h;
    document.body.classList.toggle('beside', useBeside);

    const ow = Math.round(W * dpr);
    const oh = Math.round(H * dpr);
    const pic = useBeside ? beside : below;
    let x, y;
    let p;  // the panel, in CSS pixels
    if (useBeside) {
      x = 0;
      y = Math.floor((oh - pic.h) / 2);
      p = { left: pic.w / dpr, top: 0, width: W - pic.w / dpr, height: H };
    } else {
      x = Math.floor((ow - pic.w) / 2);
      // With the bar the picture goes to the top and the bar to the
      // bottom, within reach of a thumb; without it the picture and the
      // help line under it are centred together.
      y = barOn ? 0 : Math.max(0, Math.floor((oh - pic.h - belowPanel * dpr) / 2));
      const top = (y + pic.h) / dpr;
      p = { left: 0, top: top, width: W, height: barOn ? H - top : belowPanel };
    }
    // The screen as text takes the room the picture leaves above the help
    // line, which goes down to the bar.
    let textRoom = 0;
    if (asText && !useBeside && barOn) {
      textRoom = Math.max(0, p.height - belowPanel);
      p.top += textRoom;
      p.height -= textRoom;
    }
    panel.style.left = p.left + 'px';
    panel.style.top = p.top + 'px';
    panel.style.width = p.width + 'px';
    panel.style.height = p.height + 'px';

    // Whole device pixels from the corner, so the canvas is not resampled.
    rect = { x: x, y: y, w: pic.w, h: pic.h };
    view.width = pic.w;
    view.height = pic.h;
    view.style.left = x / dpr + 'px';
    view.style.top = y / dpr + 'px';
    view.style.width = pic.w / dpr + 'px';
    view.style.height = pic.h / dpr + 'px';
    course.style.left = view.style.left;
    course.style.top = view.style.top;
    course.style.width = view.style.width;
    course.style.height = pic.h / dpr + textRoom + 'px';
    compose();
    placeCursor();
  }

  // The visible canvas from the native one.
  function compose() {
    const w = native.width;
    const h = native.height;
    if (w === 0 || h === 0) return;
    const kx = Math.max(1, Math.floor(rect.w / w));
    const ky = Math.max(1, Math.floor(rect.h / h));
    if (enlarged.width !== w * kx || enlarged.height !== h * ky) {
      enlarged.width = w * kx;
      enlarged.height = h * ky;
    }
    enlargedCtx.imageSmoothingEnabled = false;
    enlargedCtx.drawImage(native, 0, 0, w * kx, h * ky);
    viewCtx.imageSmoothingEnabled = true;
    viewCtx.imageSmoothingQuality = 'low';  // bilinear
    viewCtx.drawImage(enlarged, 0, 0, rect.w, rect.h);
  }

  // The underline cursor on the cell's last two pixel rows, in the cell's
  // foreground colour; it blinks by CSS (#cursor in index.html).
  function placeCursor() {
    const col = cursorCell.col;
    const row = cursorCell.row;
    const rgb = cursorCell.rgb;
    if (col === 0 || native.width === 0 || page.state === 'done') {
      cursor.hidden = true;
      return;
    }
    const sx = rect.w / native.width;
    const sy = rect.h / native.height;
    cursor.style.left = (rect.x + (col - 1) * 8 * sx) / dpr + 'px';
    cursor.style.top = (rect.y + ((row - 1) * 8 + 6) * sy) / dpr + 'px';
    cursor.style.width = 8 * sx / dpr + 'px';
    cursor.style.height = 2 * sy / dpr + 'px';
    cursor.style.background = '#' + rgb.toString(16).padStart(6, '0');
    cursor.hidden = false;
  }

  function showNotice(hebrew, english, withButton) {
    noticeHe.textContent = hebrew;
    noticeEn.textContent = english;
    again.hidden = !withButton;
    notice.hidden = false;
    if (withButton) again.focus();
  }

  // ---- Sound --------------------------------------------------------------

  let audioCtx = null;
  let osc = null;
  let gain = null;
  let wantHz = 0;
  let soundTimer = null;
  let idleTimer = null;
  let audioSetupQueued = false;

  // Made on the first user gesture, never inside the key path: making an
  // AudioContext can take a good part of a frame.
  function ensureAudio() {
    if (audioCtx !== null) return audioCtx;
    const Ctor = window.AudioContext || window.webkitAudioContext;
    if (!Ctor) return null;
    try {
      audioCtx = new Ctor();
    } catch (e) {
      return null;
    }
    gain = audioCtx.createGain();
    gain.gain.value = 0;
    gain.connect(audioCtx.destination);
    return audioCtx;
  }

  // After a key: once its frame has been drawn, in a task of its own.
  function queueAudioSetup() {
    if (audioCtx !== null || audioSetupQueued) return;
    audioSetupQueued = true;
    requestAnimationFrame(() => setTimeout(ensureAudio, 0));
  }

  function applySound() {
    soundTimer = null;
    const ctx = ensureAudio();
    if (ctx === null) return;
    const t = ctx.currentTime;
    const level = gain.gain;
    level.cancelScheduledValues(t);
    level.setValueAtTime(level.value, t);
    if (wantHz > 0) {
      if (idleTimer !== null) {
        clearTimeout(idleTimer);
        idleTimer = null;
      }
      if (ctx.state === 'suspended') ctx.resume();
      if (osc === null) {
        osc = ctx.createOscillator();
        osc.type = 'square';
        osc.connect(gain);
        osc.start(t);
      }
      osc.frequency.setValueAtTime(wantHz, t);
      level.linearRampToValueAtTime(kToneLevel, t + kRampSeconds);
    } else {
      level.linearRampToValueAtTime(0, t + kRampSeconds);
      if (osc !== null) {
        osc.stop(t + kRampSeconds * 2);
        osc = null;
      }
      // An idle running context still wakes the audio thread; rest it.
      if (idleTimer === null) {
        idleTimer = setTimeout(() => {
          idleTimer = null;
          if (osc === null && ctx.state === 'running') ctx.suspend();
        }, kAudioIdleMs);
      }
    }
    remember(page.audio, { at: performance.now(), hz: wantHz, state: ctx.state });
  }

  // ---- Keys ---------------------------------------------------------------

  const kMeta = 16;

  // The key's names go to C++ as C strings on its stack. (Module.ccall does
  // not do here: called while the program is suspended in a wait, it hands
  // back a promise instead of the result, and keeps its stack space until
  // the program ends.)
  function keyDown(key, code, mods) {
    const sp = stackSave();
    try {
      const cString = (s) => {
        const size = lengthBytesUTF8(s) + 1;
        const p = stackAlloc(size);
        stringToUTF8(s, p, size);
        return p;
      };
      return Module._trig_key_down(cString(key), cString(code), mods);
    } finally {
      stackRestore(sp);
    }
  }

  // Hands one key to C++ as the browser names it; returns its KeyResult.
  function deliver(key, code, mods, at) {
    const result = keyDown(key, code, mods);
    if (result === kIgnored) return result;
    if (result === kFullscreen) {
      toggleFullscreen();
      return result;
    }
    page.keysTaken++;
    // Timed only when the program is waiting for it, not queued behind a pause.
    if (keyAt === null && page.state === 'key') keyAt = at;
    if (wakeForKey !== null) wakeForKey();
    if (result !== kBreak) queueAudioSetup();
    return result;
  }

  function running() {
    return page.state !== 'loading' && page.state !== 'done' && page.state !== 'failed';
  }

  function onKeyDown(e) {
    if (!running() || keysDialog.open) return;
    if (e.isComposing) return;
    // Tab and Shift+Tab move the focus to the page's controls and back.
    if (e.key === 'Tab' && !e.ctrlKey && !e.altKey && !e.metaKey) return;
    const at = performance.now();
    const mods = (e.ctrlKey ? 1 : 0) | (e.altKey ? 2 : 0) | (e.shiftKey ? 4 : 0) |
                 (e.getModifierState && e.getModifierState('AltGraph') ? 8 : 0) |
                 (e.metaKey ? kMeta : 0);
    if (deliver(e.key, e.code, mods, at) !== kIgnored) e.preventDefault();
  }

  // What the phone's keyboard typed into the hidden field: each character
  // is a key of its own, as the PC's keyboard would type it; the field is
  // emptied at once.
  function onTyped() {
    const text = typing.value;
    typing.value = '';
    if (!running() || keysDialog.open) return;
    const at = performance.now();
    for (const ch of text) deliver(ch, '', 0, at);
  }

  typing.addEventListener('input', (e) => {
    if (!e.isComposing) onTyped();
  });
  typing.addEventListener('compositionend', onTyped);
  // A phone keyboard's backspace on the empty field deletes nothing, so it
  // comes only as this request.
  typing.addEventListener('beforeinput', (e) => {
    if (e.inputType === 'deleteContentBackward' && running()) {
      e.preventDefault();
      deliver('Backspace', 'Backspace', 0, performance.now());
    }
  });
  // While the phone's keyboard is up it takes half the screen: the help
  // line gives way, so that the course's screen stays as large as it can.
  function typingShown(on) {
    keyboardButton.setAttribute('aria-pressed', on ? 'true' : 'false');
    document.body.classList.toggle('typing', on);
    layout();
  }
  typing.addEventListener('focus', () => typingShown(true));
  typing.addEventListener('blur', () => typingShown(false));
  keyboardButton.addEventListener('click', () => {
    if (document.activeElement === typing) {
      typing.blur();
    } else {
      typing.focus();
    }
  });

  // Touching a key or a button keeps the focus where it is, so that the
  // phone's keyboard stays open while the bar is used, and the keys go on
  // to the course after a click. Touching the screen gives the course the
  // focus, unless the phone's keyboard has it.
  for (const target of [bar, el('tools')]) {
    target.addEventListener('pointerdown', (e) => {
      if (e.target !== keyboardButton) e.preventDefault();
    });
  }
  course.addEventListener('pointerdown', (e) => {
    e.preventDefault();
    if (document.activeElement !== typing) course.focus({ preventScroll: true });
  });
  // A click on the page around the screen (its margins, the help line) is
  // meant for the course too: it keeps its keys.
  window.addEventListener('pointerdown', (e) => {
    const t = e.target;
    if (t === document.body || t === document.documentElement || t === panel || help.contains(t)) {
      e.preventDefault();
      if (document.activeElement !== typing) course.focus({ preventScroll: true });
    }
  });

  // A tap on the screen is ENTER; a long press or a drag is not.
  const kTapMs = 500;
  const kTapMove = 12;
  let tapStart = null;
  course.addEventListener('pointerdown', (e) => {
    tapStart = e.isPrimary ? { x: e.clientX, y: e.clientY, at: performance.now() } : null;
  });
  course.addEventListener('pointerup', (e) => {
    const start = tapStart;
    tapStart = null;
    if (start === null || !running() || !e.isPrimary) return;
    const at = performance.now();
    if (at - start.at > kTapMs || Math.hypot(e.clientX - start.x, e.clientY - start.y) > kTapMove) return;
    deliver('Enter', 'Enter', 0, at);
  });
  course.addEventListener('pointercancel', () => { tapStart = null; });
  window.addEventListener('contextmenu', (e) => {
    if (!keysDialog.contains(e.target)) e.preventDefault();
  });

  bar.addEventListener('click', (e) => {
    const button = e.target.closest('button[data-key]');
    if (button === null || !running()) return;
    deliver(button.dataset.key, button.dataset.code, 0, performance.now());
  });

  // The bar shows by itself where the pointer is a finger.
  function showBar(on) {
    document.body.classList.toggle('bar-on', on);
    barToggle.setAttribute('aria-pressed', on ? 'true' : 'false');
    layout();
  }
  barToggle.addEventListener('click', () => showBar(!document.body.classList.contains('bar-on')));
  // The key list: ESC closes it (the dialog's own), and the focus goes back
  // to where it was.
  let keysOpener = null;
  el('help-open').addEventListener('click', () => {
    keysOpener = document.activeElement;
    keysDialog.showModal();
  });
  keysDialog.addEventListener('close', () => {
    // The close event comes in a task of its own, after the browser has
    // already moved the focus back: the list may be open again by then.
    if (keysDialog.open) return;
    const back = keysOpener && keysOpener.isConnected ? keysOpener : course;
    keysOpener = null;
    // Where the browser has not put it back itself, and only then, so that
    // the student's next Tab is not undone.
    const at = document.activeElement;
    if (at === null || at === document.body || keysDialog.contains(at)) back.focus({ preventScroll: true });
  });

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if (document.documentElement.requestFullscreen) {
      document.documentElement.requestFullscreen().catch(() => {});
    }
  }

  course.addEventListener('keydown', onKeyDown);
  typing.addEventListener('keydown', onKeyDown);
  window.addEventListener('pointerdown', ensureAudio);
  window.addEventListener('resize', layout);
  again.addEventListener('click', () => location.reload());
  showBar(window.matchMedia('(pointer: coarse)').matches);

  // ---- What a screen reader reads -------------------------------------------

  // The live region is brought up to date once no new frame has come for
  // this long, so that an animation or a line being typed is not read out
  // frame by frame.
  const kSettleMs = 300;
  let settleTimer = null;
  page.readingUpdates = 0;  // how often the live region was brought up to date

  // The course's own words for its prompts and verdicts (trig_course_words),
  // by which the screen shown and a drill's verdict are told; read once the
  // course has loaded, since every course has words of its own.
  let courseWords = null;
  function words() {
    if (courseWords) return courseWords;
    const w = UTF8ToString(Module._trig_course_words()).split('\n');
    if (w.length < 11 || !w[6]) return null;  // no course yet
    const escape = (t) => t.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
    courseWords = {
      mainLeave: w[0], sectionPrompt: w[1], indexLeave: w[2], pagePrompt: w[3], drillPrompt: w[4],
      field: w[5], nav: w[6],
      // A drill's verdict: the word for right or wrong after the answer, the
      // right answer, and the score, which the drill shows with them.
      verdict: new RegExp(`(^|\\s)(${escape(w[7])}|${escape(w[8])})(\\s|$)` +
                          [w[9], w[10]].filter((t) => t).map((t) => `|${escape(t)}`).join('')),
    };
    return courseWords;
  }
  const isVerdict = (line) => { const w = words(); return w !== null && w.verdict.test(line); };

  // One paragraph per line; only the lines that changed are replaced, so
  // that a screen reader reads out what is new, not the whole screen again.
  function showLines(region, lines) {
    const nodes = region.children;
    for (let i = 0; i < lines.length; ++i) {
      if (i < nodes.length) {
        if (nodes[i].textContent !== lines[i]) nodes[i].textContent = lines[i];
      } else {
        const p = document.createElement('p');
        p.textContent = lines[i];
        region.appendChild(p);
      }
    }
    while (nodes.length > lines.length) region.removeChild(region.lastChild);
  }

  function readingLines() {
    return UTF8ToString(Module._trig_reading_text()).split('\n').filter((l) => l.length > 0);
  }

  function updateReading() {
    settleTimer = null;
    const lines = readingLines();
    showLines(reading, lines.filter((l) => !isVerdict(l)));
    const verdicts = lines.filter(isVerdict);
    showLines(verdictRegion, verdicts);
    for (const v of verdicts) {
      if (!page.verdicts.includes(v)) remember(page.verdicts, v);
    }
    showHelp(screenKind(lines));
    page.readingUpdates++;
    remember(page.readings, lines.join('\n') + '\n');
  }

  // ---- What the keys do on the screen shown ---------------------------------

  // The screen, told by its own prompt line.
  function screenKind(lines) {
    const w = words();
    if (w === null) return 'any';
    const has = (l) => l !== '' && lines.includes(l);
    if (has(w.mainLeave)) return 'menu';
    if (has(w.sectionPrompt)) return 'section';
    if (has(w.indexLeave)) return 'index';
    if (has(w.pagePrompt)) return 'number';
    if (has(w.drillPrompt)) return 'drill-done';
    // The answer field reads as its word, then what is typed in it.
    if (w.field && lines.some((l) => l === w.field || l.startsWith(w.field + ' '))) return 'drill';
    if (has(w.nav)) return 'page';
    return 'any';
  }

  const kHelp = {
    any: ['כל מקש או נגיעה במסך: הלאה', 'Any key or a tap: on'],
    menu: ['<kbd>1</kbd>: חלק א׳ · <kbd>2</kbd>: חלק ב׳ · <kbd>ESC</kbd>: יציאה מהקורס',
           '<kbd>1</kbd>: Section I · <kbd>2</kbd>: Section II · <kbd>ESC</kbd>: leave the course'],
    section: ['<kbd>1</kbd>: לימוד רציף · <kbd>2</kbd>: רשימת הפרקים · <kbd>3</kbd>: דף לפי מספרו · ' +
              '<kbd>9</kbd>: לתפריט הראשי',
              '<kbd>1</kbd>: study from the start · <kbd>2</kbd>: the chapters · <kbd>3</kbd>: a page by number · ' +
              '<kbd>9</kbd>: main menu'],
    index: ['מספר הפרק ו-<kbd>ENTER</kbd> · <kbd>99</kbd> ו-<kbd>ENTER</kbd>: חזרה',
            'The chapter\'s number and <kbd>ENTER</kbd> · <kbd>99</kbd> and <kbd>ENTER</kbd>: back'],
    number: ['מספר הדף ו-<kbd>ENTER</kbd> · <kbd>⌫</kbd>: מחיקה', 'The page\'s number and <kbd>ENTER</kbd> · ' +
             '<kbd>⌫</kbd>: delete'],
    page: ['<kbd>ENTER</kbd>, נגיעה או כל מקש אחר (גם <kbd>ESC</kbd>): הלאה · <kbd>1</kbd>: דף אחורה · ' +
           '<kbd>0</kbd>: יציאה מהדפים',
           '<kbd>ENTER</kbd>, a tap or any other key (<kbd>ESC</kbd> too): on · <kbd>1</kbd>: back a page · ' +
           '<kbd>0</kbd>: leave the pages'],
    drill: ['התשובה ו-<kbd>ENTER</kbd> · <kbd>←</kbd> <kbd>Del</kbd>: תיקון · <kbd>ESC</kbd>: ויתור על השאלה',
            'The answer and <kbd>ENTER</kbd> · <kbd>←</kbd> <kbd>Del</kbd>: correct it · <kbd>ESC</kbd>: give the ' +
            'question up'],
    'drill-done': ['<kbd>1</kbd>: תרגיל נוסף · <kbd>ENTER</kbd>: יציאה מהתרגילים',
                   '<kbd>1</kbd>: another exercise · <kbd>ENTER</kbd>: leave the drill'],
  };
  page.screenKind = null;

  function showHelp(kind) {
    if (kind === page.screenKind) return;
    page.screenKind = kind;
    helpHe.innerHTML = kHelp[kind][0];
    helpEn.innerHTML = kHelp[kind][1];
    // The key list marks the entries of this screen.
    for (const node of keysDialog.querySelectorAll('[data-screen]')) {
      const now = node.dataset.screen === kind;
      node.classList.toggle('now', now);
      if (node.tagName === 'DT') {
        if (now) node.setAttribute('aria-current', 'true');
        else node.removeAttribute('aria-current');
      }
    }
    layout();
  }
  showHelp('any');

  // ---- The screen as text, on a narrow screen --------------------------------

  function showAsText() {
    const textScreen = native.width === 640;
    const narrow = window.innerWidth < kNarrow;
    document.body.classList.toggle('narrow-text', narrow && textScreen);
    const on = narrow && textScreen && preferText;
    document.body.classList.toggle('as-text', on);
    viewToggle.setAttribute('aria-pressed', preferText ? 'true' : 'false');
    if (on && !page.textView) fillTextView();
    page.textView = on;
    return on;
  }

  function fillTextView() {
    if (!running() && page.state !== 'done') return;
    const lines = readingLines();
    const nodes = textView.children;
    for (let i = 0; i < lines.length; ++i) {
      let p = nodes[i];
      if (!p) {
        p = document.createElement('p');
        p.dir = 'auto';
        textView.appendChild(p);
      }
      if (p.textContent !== lines[i]) p.textContent = lines[i];
    }
    while (nodes.length > lines.length) textView.removeChild(textView.lastChild);
  }

  viewToggle.addEventListener('click', () => {
    preferText = !preferText;
    layout();
  });

  function screenChanged() {
    if (settleTimer !== null) clearTimeout(settleTimer);
    settleTimer = setTimeout(updateReading, kSettleMs);
  }

  // ---- Offline ----------------------------------------------------------

  // The served page (trig.js a file of its own) keeps the files it uses
  // and the booklet in a service worker's cache (web/sw.js). The worker is
  // registered once the first frame is on the screen: by then the page's
  // own files are in the browser's cache, and the worker takes them from
  // there instead of downloading them a second time, and its work does not
  // hold up the first frame. A new build's worker takes over on the next
  // visit; if the student has not pressed a key yet, the page is reloaded
  // at once to show the new version.
  const useWorker = 'serviceWorker' in navigator && location.protocol !== 'file:' &&
                    document.currentScript && document.currentScript.src;
  function registerWorker() {
    if (!useWorker) return;
    const hadWorker = navigator.serviceWorker.controller !== null;
    navigator.serviceWorker.addEventListener('controllerchange', () => {
      if (hadWorker && page.keysTaken === 0) location.reload();
    });
    navigator.serviceWorker.register('sw.js').catch(() => {});
  }

  // ---- Called from C++ ----------------------------------------------------

  page.present = function (pixels, w, h, frame, col, row, rgb) {
    if (pixels !== null) {
      if (native.width !== w || native.height !== h) {
        native.width = w;
        native.height = h;
        nativeImage = null;
      }
      if (nativeImage === null) nativeImage = nativeCtx.createImageData(w, h);
      nativeImage.data.set(pixels);
      nativeCtx.putImageData(nativeImage, 0, 0);
      if (page.textView !== (native.width === 640 && preferText && window.innerWidth < kNarrow)) {
        layout();
      } else {
        compose();
      }
      if (page.textView) fillTextView();
      screenChanged();
      page.frames = frame;
      if (page.firstFrameAt === null) {
        page.firstFrameAt = performance.now();
        notice.hidden = true;
        if (document.activeElement === null || document.activeElement === document.body) {
          course.focus({ preventScroll: true });
        }
        registerWorker();
      }
    }
    cursorCell = { col: col, row: row, rgb: rgb };
    placeCursor();
    const at = performance.now();
    remember(page.presentTimes, at);
    if (keyAt !== null) {
      const since = keyAt;
      remember(page.keyToFrameMs, at - since);
      requestAnimationFrame(() => remember(page.keyToPaintMs, performance.now() - since));
      keyAt = null;
    }
  };

  // A promise the program's wait suspends on (trig_js_wait).
  page.wait = function (forKey, ms) {
    return new Promise((resolve) => {
      if (forKey) {
        page.state = 'key';
        page.keyWaits++;
        wakeForKey = () => {
          wakeForKey = null;
          page.state = 'busy';
          resolve();
        };
      } else {
        page.state = 'pause';
        setTimeout(() => {
          page.state = 'busy';
          resolve();
        }, ms);
      }
    });
  };

  // The speaker: recorded now, played in a task of its own, so that the
  // frame the program is about to present is never held up by WebAudio.
  page.tone = function (hz) {
    remember(page.sounds, { at: performance.now(), hz: hz });
    wantHz = hz;
    if (soundTimer === null) soundTimer = setTimeout(applySound, 0);
  };

  page.finish = function (status) {
    page.state = 'done';
    page.status = status;
    placeCursor();
    if (status === 0) {
      showNotice('הלימוד הסתיים.', 'The course has ended.', true);
    } else if (status === 255) {
      showNotice('הלימוד הופסק (Ctrl+Break).', 'The course was stopped with Ctrl+Break.', true);
    } else {
      showNotice('הלימוד נעצר (' + status + ').', 'The course stopped with status ' + status + '.', true);
    }
  };

  function toBase64(bytes) {
    let s = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
      s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(s);
  }

  // The screen's text in reading order as C++ gives it now, for tests.
  page.readingText = function () {
    return UTF8ToString(Module._trig_reading_text());
  };

  // The native-size frame on the canvas, as base64 RGBA, for tests.
  page.nativePixels = function () {
    const data = nativeCtx.getImageData(0, 0, native.width, native.height).data;
    return { width: native.width, height: native.height, rgba: toBase64(data) };
  };

  // The same frame as C++ last handed it over, for tests.
  page.modulePixels = function () {
    const w = Module._trig_frame_width();
    const h = Module._trig_frame_height();
    const p = Module._trig_frame_rgba();
    const data = HEAPU8.subarray(p, p + w * h * 4);
    return { width: w, height: h, frames: Module._trig_frame_count(), rgba: toBase64(data) };
  };

  // The visible canvas, for tests of the scaling.
  page.viewPixels = function () {
    const data = viewCtx.getImageData(0, 0, view.width, view.height).data;
    return { width: view.width, height: view.height, rgba: toBase64(data) };
  };

  // ---- The picture button -------------------------------------------------

  // The screen as a 4:3 picture at the canvas's size, made as the native
  // program makes its pictures: nearest neighbour, device row y showing
  // source row y * h / H, so that every source row is as tall as the others
  // to within a pixel and no colour is mixed. No cursor.
  page.picture = function () {
    const w = native.width;
    const h = native.height;
    const W = view.width;
    const H = view.height;
    if (w === 0 || h === 0 || W === 0 || H === 0) return null;
    const src = nativeCtx.getImageData(0, 0, w, h).data;
    const picture = document.createElement('canvas');
    picture.width = W;
    picture.height = H;
    const ctx = picture.getContext('2d');
    const out = ctx.createImageData(W, H);
    const column = new Int32Array(W);
    for (let x = 0; x < W; ++x) column[x] = Math.floor(x * w / W);
    for (let y = 0; y < H; ++y) {
      const row = Math.floor(y * h / H) * w;
      for (let x = 0; x < W; ++x) {
        const from = (row + column[x]) * 4;
        const to = (y * W + x) * 4;
        out.data[to] = src[from];
        out.data[to + 1] = src[from + 1];
        out.data[to + 2] = src[from + 2];
        out.data[to + 3] = 255;
      }
    }
    ctx.putImageData(out, 0, 0);
    return picture;
  };

  // Downloads the picture as trig-YYYY-MM-DD-HHMMSS.png.
  page.savePicture = function () {
    const picture = page.picture();
    if (picture === null) return;
    const d = new Date();
    const two = (n) => String(n).padStart(2, '0');
    const name = `trig-${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())}-` +
                 `${two(d.getHours())}${two(d.getMinutes())}${two(d.getSeconds())}.png`;
    picture.toBlob((blob) => {
      const link = document.createElement('a');
      link.href = URL.createObjectURL(blob);
      link.download = name;
      link.click();
      setTimeout(() => URL.revokeObjectURL(link.href), 10000);
    }, 'image/png');
  };

  const saveButton = el('save-picture');
  if (saveButton) {
    saveButton.addEventListener('click', () => page.savePicture());
  }

  // The editions this build carries, the one shown chosen; another choice
  // opens the page again with it in the address, so that it is kept.
  const editionNames = { original: 'המהדורה המקורית', revised: 'המהדורה המחודשת' };
  function fillEditions() {
    const select = el('edition');
    if (!select) return;
    const names = UTF8ToString(Module._trig_course_names()).split('\n').filter((n) => n.length > 0);
    // The program takes the address's course when it carries one of that
    // name (its main() runs after this), else the first, the default.
    const asked = new URLSearchParams(location.search).get('course');
    const shown = names.includes(asked) ? asked : names[0];
    select.textContent = '';
    for (const name of names) {
      const option = document.createElement('option');
      option.value = name;
      option.textContent = editionNames[name] || name;
      option.selected = name === shown;
      select.appendChild(option);
    }
    select.hidden = names.length < 2;
    select.addEventListener('change', () => {
      const params = new URLSearchParams(location.search);
      params.set('course', select.value);
      location.search = params.toString();
    });
    // The booklet the build makes is the default edition's.
    const booklet = el('booklet');
    if (booklet) booklet.hidden = shown !== names[0];
  }

  Module.onRuntimeInitialized = function () {
    page.state = 'busy';
    fillEditions();
  };
  function cannotStart(what) {
    page.state = 'failed';
    let text = 'The course could not start: ' + what;
    if (location.protocol === 'file:') {
      text += ' (a page opened from disk cannot load trig.wasm and trig.data: ' +
              'open trig-single.html, or serve this folder)';
    }
    showNotice('לא ניתן להפעיל את הלימוד.', text, false);
  }

  Module.onAbort = cannotStart;
  // A file that does not load ends in an uncaught error, not an abort.
  window.addEventListener('error', (e) => {
    if (page.state === 'loading') cannotStart(e.message);
  });
  // The page that loads trig.js beside it, opened from disk: the browser
  // will refuse to fetch trig.wasm and trig.data, so say so at once.
  if (location.protocol === 'file:' && document.currentScript && document.currentScript.src) {
    cannotStart('this page needs a web server');
  }

  return page;
})();

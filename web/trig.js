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
//    and wakes the program when it waits for a key;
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

  let wakeForKey = null;
  let keyAt = null;  // performance.now() of the first key since the last update

  // ---- Presenting ---------------------------------------------------------

  function layout() {
    dpr = window.devicePixelRatio || 1;
    const ow = Math.max(1, Math.round(window.innerWidth * dpr));
    const oh = Math.max(1, Math.round(window.innerHeight * dpr));
    let w, h;
    if (ow * 3 >= oh * 4) {
      h = oh;
      w = Math.min(ow, Math.round(oh * 4 / 3));
    } else {
      w = ow;
      h = Math.min(oh, Math.round(ow * 3 / 4));
    }
    // Whole device pixels from the corner, so the canvas is not resampled.
    rect = { x: Math.floor((ow - w) / 2), y: Math.floor((oh - h) / 2), w: w, h: h };
    view.width = w;
    view.height = h;
    view.style.left = rect.x / dpr + 'px';
    view.style.top = rect.y / dpr + 'px';
    view.style.width = w / dpr + 'px';
    view.style.height = h / dpr + 'px';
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

  function onKeyDown(e) {
    if (page.state === 'loading' || page.state === 'done' || page.state === 'failed') return;
    if (e.isComposing) return;
    const at = performance.now();
    const mods = (e.ctrlKey ? 1 : 0) | (e.altKey ? 2 : 0) | (e.shiftKey ? 4 : 0) |
                 (e.getModifierState && e.getModifierState('AltGraph') ? 8 : 0);
    const result = Module.ccall('trig_key_down', 'number', ['string', 'string', 'number'],
                                [e.key, e.code, mods]);
    if (result === kIgnored) return;
    e.preventDefault();
    if (result === kFullscreen) {
      toggleFullscreen();
      return;
    }
    page.keysTaken++;
    // Timed only when the program is waiting for it, not queued behind a pause.
    if (keyAt === null && page.state === 'key') keyAt = at;
    if (wakeForKey !== null) wakeForKey();
    if (result !== kBreak) queueAudioSetup();
  }

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if (document.documentElement.requestFullscreen) {
      document.documentElement.requestFullscreen().catch(() => {});
    }
  }

  window.addEventListener('keydown', onKeyDown);
  window.addEventListener('pointerdown', ensureAudio);
  window.addEventListener('resize', layout);
  again.addEventListener('click', () => location.reload());
  layout();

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
      compose();
      page.frames = frame;
      if (page.firstFrameAt === null) {
        page.firstFrameAt = performance.now();
        notice.hidden = true;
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

  Module.onRuntimeInitialized = function () {
    page.state = 'busy';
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

// SPDX-License-Identifier: GPL-3.0-or-later
// The course in a browser, end to end: Debian's Chromium, driven by
// playwright-core, types the same keys as a headless-mode run of the native
// program and must show the same screens, pixel for pixel at native size,
// and request the same beep. On a phone's viewport with touch, taps and the
// key bar must do what the PC's keys do; the page must work offline once
// loaded, keep the browser's own keys, and give a screen reader the
// screen's text in reading order.
//
//   node browser_test.js BUILD_DIR SITE_DIR
// BUILD_DIR is the native build (its trig makes the reference shots),
// SITE_DIR the page folder that web/build.sh makes.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { chromium } = require('playwright-core');
const { readPng } = require('./png.js');
const { chromiumOnPath, gzip, serve } = require('./serve.js');

const buildDir = path.resolve(process.argv[2] || path.join(__dirname, '../../build'));
const siteDir = path.resolve(process.argv[3] || path.join(__dirname, '../../build-web/site'));
const trigExe = path.join(buildDir, 'trig');

// ---- The native program's view of the same keys ---------------------------

// Runs `trig --headless` with `keys` (and `extra` arguments, such as
// --scale); gives its exit status, its last shot and its events (virtual
// time, what, value).
function headless(keys, extra = []) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'trig-e2e-'));
  try {
    const eventsPath = path.join(dir, 'events.txt');
    const run = spawnSync(trigExe, ['--headless', '--keys', keys, '--shots', dir, '--events', eventsPath, ...extra],
                          { cwd: buildDir, encoding: 'utf8' });
    if (run.error) throw run.error;
    const shots = fs.readdirSync(dir).filter((f) => f.endsWith('.png')).sort();
    assert.ok(shots.length > 0, `trig --headless --keys '${keys}' wrote no shot: ${run.stderr}`);
    const events = fs.readFileSync(eventsPath, 'utf8').split('\n').filter(Boolean).map((line) => {
      const [t, what, value] = line.split(' ');
      return { t: Number(t), what, value: Number(value) };
    });
    return { status: run.status, image: readPng(path.join(dir, shots[shots.length - 1])), events };
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// The speaker's requests as {hz, ms}: each tone and how long until the
// next tone or silence.
function tonesFromHeadless(events) {
  const out = [];
  let open = null;
  for (const e of events) {
    if (e.what !== 'tone' && e.what !== 'silence') continue;
    if (open !== null) out.push({ hz: open.value, ms: e.t - open.t });
    open = e.what === 'tone' ? e : null;
  }
  return out;
}

function tonesFromPage(sounds) {
  const out = [];
  let open = null;
  for (const s of sounds) {
    if (open !== null) out.push({ hz: open.hz, ms: s.at - open.at, at: open.at });
    open = s.hz > 0 ? s : null;
  }
  return out;
}

// ---- Pixels -----------------------------------------------------------

function decode(frame) {
  return { width: frame.width, height: frame.height, rgba: Buffer.from(frame.rgba, 'base64') };
}

function assertSameImage(actual, expected, what) {
  assert.equal(`${actual.width}x${actual.height}`, `${expected.width}x${expected.height}`,
               `${what}: size`);
  const diffs = [];
  let count = 0;
  for (let p = 0; p < expected.width * expected.height; ++p) {
    const a = actual.rgba.readUInt32BE(p * 4);
    const e = expected.rgba.readUInt32BE(p * 4);
    if (a !== e) {
      ++count;
      if (diffs.length < 5) {
        diffs.push(`(${p % expected.width},${Math.floor(p / expected.width)}) ` +
                   `${a.toString(16).padStart(8, '0')} instead of ${e.toString(16).padStart(8, '0')}`);
      }
    }
  }
  assert.equal(count, 0, `${what}: ${count} pixels differ, first ${diffs.join('; ')}`);
}

async function assertScreenIs(page, expected, what) {
  const shown = decode(await page.evaluate(() => trigPage.nativePixels()));
  assertSameImage(shown, expected, `${what} (canvas)`);
  const kept = decode(await page.evaluate(() => trigPage.modulePixels()));
  assertSameImage(kept, expected, `${what} (frame buffer)`);
}

// ---- Driving the page -----------------------------------------------------

// Until the program waits for its `n`th key, or has ended.
async function waitForKeyWait(page, n) {
  await page.waitForFunction(
      (want) => trigPage.state === 'done' || (trigPage.state === 'key' && trigPage.keyWaits >= want),
      n, { timeout: 30000, polling: 10 });
}

// One key, typed when the program waits for one, as the headless mode
// hands keys over; returns once the program waits again (or has ended).
async function typeKey(page, send) {
  const before = await page.evaluate(() => trigPage.keyWaits);
  await send();
  await waitForKeyWait(page, before + 1);
}

async function typeKeys(page, keys) {
  for (const k of keys) await typeKey(page, () => page.keyboard.press(k));
}

// A key of the student's Hebrew layout: KeyboardEvent.key is the letter,
// .code the place on the keyboard. Sent as real input through DevTools.
async function typeLayoutKey(page, letter, code, keyCode) {
  const cdp = await page.context().newCDPSession(page);
  await typeKey(page, async () => {
    await cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', key: letter, code, text: letter,
                                               unmodifiedText: letter, windowsVirtualKeyCode: keyCode });
    await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', key: letter, code,
                                               windowsVirtualKeyCode: keyCode });
  });
  await cdp.detach();
}

async function openCourse(context, url) {
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
  page.on('console', (m) => { if (m.type() === 'error') problems.push(`console: ${m.text()}`); });
  await page.goto(url);
  await page.waitForFunction(() => window.trigPage && trigPage.firstFrameAt !== null,
                             null, { timeout: 30000, polling: 10 });
  await waitForKeyWait(page, 1);
  return { page, problems };
}

function median(xs) {
  const s = [...xs].sort((a, b) => a - b);
  return s.length === 0 ? NaN : s[Math.floor(s.length / 2)];
}

// ---- The server and the browser -------------------------------------------

let browser;
let server;
let baseUrl;
const figures = {};
const started = Date.now();

test.before(async () => {
  server = await serve(siteDir);
  baseUrl = `http://127.0.0.1:${server.address().port}/`;
  browser = await chromium.launch({
    executablePath: chromiumOnPath(),
    headless: true,
    args: ['--disable-gpu', '--disable-background-networking', '--disable-component-update',
           '--disable-sync', '--no-first-run'],
  });
});

test.after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
  figures.wholeTestSeconds = ((Date.now() - started) / 1000).toFixed(1);
  console.log('# figures ' + JSON.stringify(figures));
});

test('the chapter index and its wrong number look and beep as in the headless run', async () => {
  // 1280 x 800: the picture is 1067 x 800, four device rows to a source row.
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, deviceScaleFactor: 1 });
  try {
    const { page, problems } = await openCourse(context, baseUrl);
    figures.navigationToFirstFrameMs = Math.round(await page.evaluate(() => trigPage.firstFrameAt));

    await typeKeys(page, ['x', '1', '2']);
    const index = headless('x12');
    await assertScreenIs(page, index.image, 'the chapter index');

    // The picture: 4:3, and every source row exactly as tall as the others.
    const view = decode(await page.evaluate(() => trigPage.viewPixels()));
    assert.ok(Math.abs(view.width * 3 - view.height * 4) <= 3, `${view.width}x${view.height} is not 4:3`);
    const rowHeight = view.height / index.image.height;
    assert.ok(Number.isInteger(rowHeight), `${view.height} device rows for ${index.image.height}`);
    const stride = view.width * 4;
    for (let y = 0; y < view.height; ++y) {
      const first = Math.floor(y / rowHeight) * rowHeight;
      if (y === first) continue;
      assert.ok(view.rgba.subarray(y * stride, (y + 1) * stride)
                    .equals(view.rgba.subarray(first * stride, (first + 1) * stride)),
                `device row ${y} differs from ${first}, the first of its source row`);
    }

    const soundsBefore = await page.evaluate(() => trigPage.sounds.length);
    const framesBefore = await page.evaluate(() => trigPage.presentTimes.length);
    await typeKeys(page, ['7', 'Enter']);
    const wrong = headless('x127<enter>');
    await assertScreenIs(page, wrong.image, 'the wrong chapter number');

    const expected = tonesFromHeadless(wrong.events);
    assert.ok(expected.length > 0, 'the headless run of a wrong number beeps');
    const state = await page.evaluate(() => ({ sounds: trigPage.sounds, audio: trigPage.audio,
                                                presentTimes: trigPage.presentTimes }));
    const got = tonesFromPage(state.sounds.slice(soundsBefore));
    assert.deepEqual(got.map((t) => t.hz), expected.map((t) => t.hz), 'the tones requested');
    got.forEach((t, i) => {
      // A real timer: never short, and late by no more than a busy machine makes it.
      assert.ok(t.ms >= expected[i].ms - 1 && t.ms <= expected[i].ms + 250,
                `a ${t.hz} Hz tone of ${t.ms.toFixed(1)} ms, the headless run's is ${expected[i].ms} ms`);
    });
    // WebAudio is touched only after the screen that the key led to has
    // been handed to the page.
    // The program asks for the tone and then presents the screen at the
    // start of its pause, in the same task; the browser's coarse clock can
    // give both the same time, so a frame at the very time of the request
    // counts as following it.
    const frameAfterKey = state.presentTimes.slice(framesBefore).find((t) => t >= got[0].at);
    const played = state.audio.find((a) => a.hz === got[0].hz && a.at >= got[0].at);
    assert.ok(frameAfterKey !== undefined && played !== undefined, 'a frame and the tone followed the key');
    assert.ok(played.at >= frameAfterKey, 'the tone started before the key\'s frame was drawn');

    const latency = await page.evaluate(() => ({ frame: trigPage.keyToFrameMs, paint: trigPage.keyToPaintMs }));
    figures.keyToCanvasMs = { median: +median(latency.frame).toFixed(2), max: +Math.max(...latency.frame).toFixed(2) };
    figures.keyToPaintMs = { median: +median(latency.paint).toFixed(2), max: +Math.max(...latency.paint).toFixed(2) };
    figures.toneMs = got.map((t) => +t.ms.toFixed(1));
    figures.audioState = played.state;
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

test('a Hebrew letter, Ctrl+Break, and starting again', async () => {
  const context = await browser.newContext({ viewport: { width: 960, height: 720 } });
  try {
    const { page, problems } = await openCourse(context, baseUrl);
    const opening = headless('');
    await assertScreenIs(page, opening.image, 'the course description');

    // The page-number prompt echoes what is typed: shin from the Hebrew layout.
    await typeKeys(page, ['x', '1', '3']);
    await typeLayoutKey(page, 'ש', 'KeyA', 65);
    await assertScreenIs(page, headless('x13ש').image, 'a Hebrew letter typed');

    await typeKeys(page, ['Control+Pause']);
    const broken = headless('x13ש<break>');
    assert.equal(await page.evaluate(() => trigPage.status), broken.status);
    await assertScreenIs(page, broken.image, 'after Ctrl+Break');
    assert.ok(await page.isVisible('#notice'), 'the page says the course has stopped');

    await page.click('#again');
    await page.waitForFunction(() => window.trigPage && trigPage.firstFrameAt !== null && trigPage.keyWaits >= 1 &&
                                     trigPage.state === 'key', null, { timeout: 30000, polling: 10 });
    assert.ok(!(await page.isVisible('#notice')), 'the notice is gone after starting again');
    await assertScreenIs(page, opening.image, 'the course description, started again');
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

test('the single-file page works opened from disk, and ESC ends the course', async () => {
  const context = await browser.newContext({ viewport: { width: 800, height: 600 } });
  try {
    const requests = [];
    context.on('request', (r) => requests.push(r.url()));
    const file = 'file://' + path.join(siteDir, 'trig-single.html');
    const { page, problems } = await openCourse(context, file);
    figures.singleFileNavigationToFirstFrameMs = Math.round(await page.evaluate(() => trigPage.firstFrameAt));

    await typeKeys(page, ['x']);
    await assertScreenIs(page, headless('x').image, 'the main menu');
    await typeKeys(page, ['Escape']);
    const left = headless('x<esc>');
    assert.equal(await page.evaluate(() => trigPage.status), left.status);
    await assertScreenIs(page, left.image, 'after ESC');
    assert.ok(await page.isVisible('#again'), 'the page offers to start again');

    const elsewhere = requests.filter((u) => !u.startsWith(file) && !u.startsWith('data:'));
    assert.deepEqual(elsewhere, [], 'the single file loads nothing else');
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

// ---- On a phone -------------------------------------------------------------

// A phone of 393 x 851 CSS pixels (2.75 device pixels each), touch only.
function phoneContext(landscape = false) {
  return browser.newContext({
    viewport: landscape ? { width: 851, height: 393 } : { width: 393, height: 851 },
    deviceScaleFactor: 2.75, isMobile: true, hasTouch: true,
  });
}

// A touch on `selector`, as one key the program waits for.
async function tapKey(page, selector) {
  await typeKey(page, () => page.locator(selector).tap());
}

async function tapKeys(page, keys) {
  for (const k of keys) await tapKey(page, `#bar button[data-key="${k}"]`);
}

// Boxes of the page's parts, in CSS pixels.
async function boxes(page) {
  return page.evaluate(() => {
    const box = (id) => {
      const r = document.getElementById(id).getBoundingClientRect();
      return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height };
    };
    return { view: box('view'), panel: box('panel'), bar: box('bar'), width: innerWidth, height: innerHeight,
             keys: [...document.querySelectorAll('#bar button, #tools button')].filter((b) => b.offsetParent !== null)
                 .map((b) => {
               const r = b.getBoundingClientRect();
               return { key: b.textContent, width: r.width, height: r.height, bottom: r.bottom, right: r.right };
             }) };
  });
}

function assertLaidOut(b, what) {
  const v = b.view;
  assert.ok(Math.abs(v.width * 3 - v.height * 4) <= 4, `${what}: the screen is ${v.width} x ${v.height}, not 4:3`);
  assert.ok(v.left >= 0 && v.top >= 0 && v.right <= b.width + 0.5 && v.bottom <= b.height + 0.5,
            `${what}: the screen leaves the viewport`);
  for (const k of b.keys) {
    assert.ok(k.width >= 44 && k.height >= 44, `${what}: the key ${k.key} is ${k.width} x ${k.height}`);
    assert.ok(k.bottom <= b.height + 0.5 && k.right <= b.width + 0.5, `${what}: the key ${k.key} is off the screen`);
  }
  const p = b.panel;
  const overlap = Math.min(v.right, p.right) - Math.max(v.left, p.left) > 1 &&
                  Math.min(v.bottom, p.bottom) - Math.max(v.top, p.top) > 1;
  assert.ok(!overlap, `${what}: the panel covers the screen`);
}

async function assertNoScrolling(page, what) {
  const s = await page.evaluate(() => ({ x: scrollX, y: scrollY, w: document.documentElement.scrollWidth,
                                         h: document.documentElement.scrollHeight, iw: innerWidth, ih: innerHeight,
                                         scale: visualViewport.scale }));
  assert.ok(s.x === 0 && s.y === 0 && s.w <= s.iw && s.h <= s.ih && s.scale === 1,
            `${what}: the page scrolls or zooms: ${JSON.stringify(s)}`);
}

test('on a phone, taps and the key bar take a student to a course page, through a drill and out', async () => {
  const context = await phoneContext();
  try {
    const { page, problems } = await openCourse(context, baseUrl);
    // The bar shows by itself on a touch screen, under the screen, which
    // fills the width at the top.
    assert.ok(await page.isVisible('#bar'), 'the key bar is shown on a touch screen');
    const b = await boxes(page);
    assertLaidOut(b, 'portrait');
    assert.ok(b.view.top === 0 && b.view.width >= 0.95 * b.width, `the screen is ${JSON.stringify(b.view)}`);
    assert.ok(b.bar.top >= b.view.bottom, 'the bar is under the screen');

    // A tap on the screen is ENTER: the description gives way to the menu.
    await tapKey(page, '#course');
    await assertScreenIs(page, headless('<enter>').image, 'the main menu after a tap');
    await tapKeys(page, ['1', '3', '2', '5', 'Enter']);
    await assertScreenIs(page, headless('<enter>1325<enter>').image, 'page 25');
    // Out of the pages, and by number to the drill of page 31.
    await tapKeys(page, ['0', '3', '3', '1']);
    await tapKey(page, '#course');
    let keys = '<enter>1325<enter>0331<enter>';
    await assertScreenIs(page, headless(keys).image, 'the drill of page 31');
    // Its first question is a = c·sin 24° with c = 80: 32.54.
    const readingsBefore = await page.evaluate(() => trigPage.readings.length);
    await tapKeys(page, ['3', '2', '.', '5', '4', 'Enter']);
    keys += '32.54<enter>';
    await assertScreenIs(page, headless(keys).image, 'the prompt after the right answer');
    // The verdict stood on the screen through its pause, long enough for
    // the live region to say it.
    const said = await page.evaluate((n) => trigPage.readings.slice(n), readingsBefore);
    assert.ok(said.some((t) => /32\.54.* נכון\n/.test(t) && t.includes('ציון: 100')),
              `the live region never said the verdict:\n${said.join('\n--\n')}`);
    // It was said at once, by the assertive region only.
    const regions = await page.evaluate(() => ({ verdicts: trigPage.verdicts,
                                                  live: document.getElementById('verdict').getAttribute('aria-live') }));
    assert.equal(regions.live, 'assertive');
    assert.ok(regions.verdicts.some((v) => /32\.54.* נכון$/.test(v)), JSON.stringify(regions.verdicts));
    // ENTER leaves the drill; 0 the pages, 9 the section, ESC the course.
    await tapKey(page, '#course');
    await tapKeys(page, ['0', '9', 'Escape']);
    keys += '<enter>09<esc>';
    const end = headless(keys);
    assert.equal(end.status, 0, 'the headless run of the same keys ends the course');
    assert.equal(await page.evaluate(() => trigPage.status), end.status);
    await assertScreenIs(page, end.image, 'after ESC');
    await assertNoScrolling(page, 'portrait');
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

test('on a phone, the phone keyboard types a Hebrew letter and the page neither scrolls nor zooms', async () => {
  const context = await phoneContext();
  try {
    const { page, problems } = await openCourse(context, baseUrl);
    await tapKey(page, '#course');
    await tapKeys(page, ['1', '3']);
    // The keyboard button focuses the hidden field; the phone's keyboard
    // types into it as an input method does, with no key events.
    await page.locator('#keyboard').tap();
    assert.equal(await page.evaluate(() => document.activeElement.id), 'typing');
    assert.equal(await page.getAttribute('#keyboard', 'aria-pressed'), 'true');
    // The phone's keyboard takes half the viewport: the screen, the bar and
    // the buttons still fit in what is left.
    const resized = page.evaluate(() => new Promise((r) => addEventListener('resize', r, { once: true })));
    await page.setViewportSize({ width: 393, height: 480 });
    await resized;
    assertLaidOut(await boxes(page), 'with the phone keyboard up');
    assert.ok(!(await page.isVisible('#help')), 'the help line gives way to the keyboard');
    const cdp = await context.newCDPSession(page);
    await typeKey(page, () => cdp.send('Input.insertText', { text: 'ש' }));
    await assertScreenIs(page, headless('<enter>13ש').image, 'shin typed on the phone keyboard');
    assert.equal(await page.inputValue('#typing'), '', 'nothing stays in the field');
    // The bar's keys leave the phone keyboard open.
    await tapKeys(page, ['Backspace']);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'typing');
    await assertScreenIs(page, headless('<enter>13ש<bksp>').image, 'after backspace');

    // A swipe across the panel scrolls nothing.
    const panel = await page.locator('#tools').boundingBox();
    await cdp.send('Input.synthesizeScrollGesture', { x: panel.x + 10, y: panel.y + panel.height / 2,
                                                       yDistance: -400, xDistance: -200,
                                                       gestureSourceType: 'touch', speed: 2000 });
    await page.waitForTimeout(200);
    await assertNoScrolling(page, 'after a swipe');
    await cdp.detach();
    // A double tap does not zoom and a long press selects nothing, on the
    // screen, the keys and the help line alike.
    const styles = await page.evaluate(() => ['view', 'bar', 'help', 'keyboard'].map((id) => {
      const node = id === 'bar' ? document.querySelector('#bar button') : document.getElementById(id);
      const st = getComputedStyle(node);
      return { id, touch: st.touchAction, select: st.userSelect || st.webkitUserSelect };
    }));
    for (const st of styles) {
      assert.equal(st.touch, 'manipulation', `a double tap zooms on #${st.id}`);
      assert.equal(st.select, 'none', `a long press selects on #${st.id}`);
    }
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

test('on a phone held sideways, the bar stands beside the screen', async () => {
  const context = await phoneContext(true);
  try {
    const { page, problems } = await openCourse(context, baseUrl);
    const b = await boxes(page);
    assertLaidOut(b, 'landscape');
    assert.ok(b.bar.left >= b.view.right, 'the bar is beside the screen');
    assert.ok(b.view.height >= 0.9 * b.height, `the screen is ${b.view.height} of ${b.height} tall`);
    await tapKey(page, '#course');
    await tapKeys(page, ['2']);
    await assertScreenIs(page, headless('<enter>2').image, 'the menu of Section II');
    await assertNoScrolling(page, 'landscape');
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

// ---- The browser's keys -------------------------------------------------------

test('the browser keeps its own keys; the course keeps its own', async () => {
  const context = await browser.newContext({ viewport: { width: 1024, height: 768 } });
  try {
    const { page, problems } = await openCourse(context, baseUrl);
    // The bar is hidden where the pointer is a mouse, and can be shown.
    assert.ok(!(await page.isVisible('#bar')), 'the key bar is hidden on a desktop');
    await page.click('#bar-toggle');
    assert.ok(await page.isVisible('#bar'), 'the key bar is shown when asked for');
    assertLaidOut(await boxes(page), 'desktop with the bar');
    await page.click('#bar-toggle');
    // Keys pressed for real; a listener after the page's sees whether it
    // kept the browser's default.
    await page.evaluate(() => {
      window.seen = [];
      window.addEventListener('keydown', (e) => window.seen.push({ key: e.key, prevented: e.defaultPrevented }));
    });
    const browserKeys = ['F5', 'Control+r', 'Control+Shift+r', 'Meta+r', 'Control+Equal', 'Control+Minus',
                         'Control+0', 'F11', 'F12', 'Control+t', 'Control+p'];
    const before = await page.evaluate(() => trigPage.keysTaken);
    for (const k of browserKeys) await page.keyboard.press(k);
    const seen = await page.evaluate(() => window.seen);
    assert.equal(seen.filter((e) => !e.prevented).length, seen.length,
                 `keys taken from the browser: ${JSON.stringify(seen.filter((e) => e.prevented))}`);
    assert.equal(await page.evaluate(() => trigPage.keysTaken), before, 'a browser key reached the course');
    // The line input's Ctrl keys are the course's: at the page-number
    // prompt, 7 then Ctrl+S deletes it again, and 5 stays.
    await typeKeys(page, ['x', '1', '3', '7', 'Control+s', '5']);
    await assertScreenIs(page, headless('x137<ctrl-s>5').image, 'Ctrl+S at the page-number prompt');
    const taken = await page.evaluate(() => window.seen.slice(-4));
    assert.deepEqual(taken.map((e) => [e.key, e.prevented]),
                     [['7', true], ['Control', false], ['s', true], ['5', true]]);
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

// ---- Offline ----------------------------------------------------------------

// Until the service worker controls the page.
async function waitForWorker(page) {
  await page.evaluate(async () => {
    await navigator.serviceWorker.ready;
    if (navigator.serviceWorker.controller === null) {
      await new Promise((resolve) => navigator.serviceWorker.addEventListener('controllerchange', resolve));
    }
  });
}

test('after one visit the course opens with the network cut off, and a new build replaces the old', async () => {
  // A copy of the site, so that a new build can be put in its place.
  const copy = fs.mkdtempSync(path.join(os.tmpdir(), 'trig-site-'));
  fs.cpSync(siteDir, copy, { recursive: true });
  const own = await serve(copy);
  const url = `http://127.0.0.1:${own.address().port}/`;
  const context = await phoneContext();
  try {
    const { page, problems } = await openCourse(context, url);
    const manifest = await page.evaluate(async () => {
      const link = document.querySelector('link[rel="manifest"]');
      return (await fetch(link.href)).json();
    });
    assert.equal(manifest.display, 'standalone');
    assert.equal(manifest.dir, 'rtl');
    assert.equal(manifest.lang, 'he');
    assert.match(manifest.name, /טריגונומטריה/);
    assert.match(manifest.name, /Trigonometry/);
    assert.deepEqual(manifest.icons.map((i) => `${i.sizes} ${i.purpose}`),
                     ['192x192 any', '512x512 any', '512x512 maskable']);
    assert.deepEqual(manifest.categories, ['education']);
    assert.ok(manifest.screenshots.length >= 2 && manifest.screenshots.some((s) => s.form_factor === 'wide'));
    for (const image of [...manifest.icons, ...manifest.screenshots]) {
      const png = readPng(path.join(copy, image.src));
      assert.equal(`${png.width}x${png.height}`, image.sizes, `${image.src}`);
    }
    // The maskable icon keeps its picture inside the middle circle that
    // every mask keeps: nothing but the background beyond 40% of the width
    // from the centre.
    const mask = readPng(path.join(copy, 'icon-maskable-512.png'));
    const background = mask.rgba.readUInt32BE(0);
    let outside = 0;
    for (let y = 0; y < mask.height; ++y) {
      for (let x = 0; x < mask.width; ++x) {
        if (Math.hypot(x + 0.5 - mask.width / 2, y + 0.5 - mask.height / 2) <= 0.4 * mask.width) continue;
        if (mask.rgba.readUInt32BE((y * mask.width + x) * 4) !== background) ++outside;
      }
    }
    assert.equal(outside, 0, 'the maskable icon draws outside its safe circle');
    await waitForWorker(page);

    await context.setOffline(true);
    const asked = own.requests;
    await page.reload();
    await page.waitForFunction(() => window.trigPage && trigPage.firstFrameAt !== null && trigPage.state === 'key',
                               null, { timeout: 30000, polling: 10 });
    await assertScreenIs(page, headless('').image, 'the course description, offline');
    await tapKey(page, '#course');
    await assertScreenIs(page, headless('<enter>').image, 'the main menu, offline');
    // Only the browser's own look for a new worker script, which Chromium's
    // offline emulation does not cover, may reach the server.
    // The booklet opens offline too, every picture with it.
    const booklet = await context.newPage();
    await booklet.goto(new URL('booklet/index.html', url).href, { waitUntil: 'load' });
    assert.ok(await booklet.locator('article.sheet').count() > 80, 'the booklet offline');
    const unloaded = await booklet.evaluate(() => [...document.images].filter((i) => !i.complete || i.naturalWidth === 0)
        .map((i) => i.src));
    assert.deepEqual(unloaded, [], 'pictures of the booklet offline');
    await booklet.close();
    assert.deepEqual(own.asked.slice(asked).filter((u) => u !== '/sw.js'), [],
                     'the offline reload reached the server');
    await context.setOffline(false);

    // A new build: another page and another worker. On the next visit the
    // new worker takes over and the page shows the new build at once.
    const index = path.join(copy, 'index.html');
    fs.writeFileSync(index, fs.readFileSync(index, 'utf8').replace('<title>', '<title>new build · '));
    const sw = path.join(copy, 'sw.js');
    fs.writeFileSync(sw, fs.readFileSync(sw, 'utf8').replace(/const kVersion = '[^']*'/, "const kVersion = 'new'"));
    await page.goto(url);
    await page.waitForFunction(() => document.title.startsWith('new build'), null, { timeout: 30000, polling: 50 });
    const caches = await page.evaluate(async () => (await caches.keys()).filter((k) => k.startsWith('trig ')));
    assert.equal(caches.length, 1, `the old build's cache is still there: ${caches}`);
    assert.ok(caches[0].endsWith(' new'), caches[0]);
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
    own.close();
    fs.rmSync(copy, { recursive: true, force: true });
  }
});

test('a first visit downloads each file once, and no more than 1.1 times the gzipped files', async () => {
  const own = await serve(siteDir);
  const url = `http://127.0.0.1:${own.address().port}/`;
  const context = await phoneContext();
  try {
    const { page, problems } = await openCourse(context, url);
    await waitForWorker(page);
    const worker = fs.readFileSync(path.join(siteDir, 'sw.js'), 'utf8');
    const kept = JSON.parse(/const kFiles = (\[.*\]);/.exec(worker)[1].replace(/'/g, '"'));
    const used = [...kept.filter((f) => f !== './'), 'sw.js'];
    assert.ok(!used.includes('trig-single.html'), 'the worker keeps the single file');
    assert.ok(used.includes('booklet/index.html') && used.includes('booklet/section2-page84-print.png'));
    const gzipped = used.reduce((n, f) => n + gzip(fs.readFileSync(path.join(siteDir, f))).length, 0);
    // Every body went out once; what the page had, the worker revalidated.
    const bodies = {};
    for (const s of own.sent) {
      if (s.status === 200) bodies[s.name] = (bodies[s.name] || 0) + 1;
    }
    const twice = Object.entries(bodies).filter(([, n]) => n > 1);
    assert.deepEqual(twice, [], 'files downloaded more than once');
    assert.ok(!('/trig-single.html' in bodies), 'the single file was downloaded');
    const sent = own.bytesSent();
    figures.firstVisit = { bytes: sent, usedGzipBytes: gzipped, ratio: +(sent / gzipped).toFixed(3),
                           files: Object.keys(bodies).length, revalidated: own.sent.filter((s) => s.status === 304).length };
    assert.ok(sent <= 1.1 * gzipped, `the first visit sent ${sent} bytes for ${gzipped} gzipped`);
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
    own.close();
  }
});

// ---- What a screen reader gets ------------------------------------------------

// The lines of a course page's source as they are read: placeholders stand
// for their marks, the look-alikes of the minute mark for the back quote,
// blanks as one. Lines written `ltr` with Hebrew in them only place their
// pieces and are left out.
function sourceReading(section, pageNumber) {
  const file = path.join(__dirname, '../../course/original', `section${section}`,
                         `page${String(pageNumber).padStart(2, '0')}.txt`);
  const tidy = (t) => t.replace(/[{}]/g, '').replace(/ +/g, ' ').trim();
  const lines = [];
  const forms = [];
  for (const raw of fs.readFileSync(file, 'utf8').split('\n')) {
    // A reading form stands for the rows it names: `read 16-18 | a = c·sin α`.
    const f = raw.match(/^\s*read (\d+)(?:-(\d+))? \| (.*)$/);
    if (f) {
      forms.push({ first: +f[1], last: +(f[2] || f[1]), text: tidy(f[3]) });
      continue;
    }
    const m = raw.match(/^\s*(\d+)(?:\s+at\s+\d+)?(?:\s+ltr)?\s*\| (.*)$/);
    if (m) lines.push({ row: +m[1], text: tidy(m[2]) });
  }
  const kept = lines.filter((l) => !forms.some((f) => l.row >= f.first && l.row <= f.last));
  return kept.concat(forms.map((f) => ({ row: f.first, text: f.text })))
    .sort((a, b) => a.row - b.row).map((l) => l.text);
}

// The live region's lines, as the browser's accessibility tree has them.
async function liveRegionLines(page) {
  const cdp = await page.context().newCDPSession(page);
  try {
    const { nodes } = await cdp.send('Accessibility.getFullAXTree');
    const { root } = await cdp.send('DOM.getDocument');
    const { nodeId } = await cdp.send('DOM.querySelector', { nodeId: root.nodeId, selector: '#reading' });
    const { node } = await cdp.send('DOM.describeNode', { nodeId });
    const byId = new Map(nodes.map((n) => [n.nodeId, n]));
    const region = nodes.find((n) => n.backendDOMNodeId === node.backendNodeId);
    assert.ok(region, 'the live region is in the accessibility tree');
    const live = (region.properties || []).find((p) => p.name === 'live');
    assert.equal(live && live.value.value, 'polite', 'the region is a polite live region');
    const text = (n) => n.role.value === 'StaticText' ? n.name.value
                                                       : (n.childIds || []).map((c) => text(byId.get(c))).join('');
    return (region.childIds || []).map((c) => byId.get(c)).filter((n) => n.role.value === 'paragraph').map(text);
  } finally {
    await cdp.detach();
  }
}

// The accessibility tree, and the DOM nodes of the course area and the
// canvas by their backend ids.
async function accessibilityTree(page) {
  const cdp = await page.context().newCDPSession(page);
  try {
    const { nodes } = await cdp.send('Accessibility.getFullAXTree');
    const { root } = await cdp.send('DOM.getDocument');
    const backendIdOf = {};
    for (const id of ['course', 'view', 'reading', 'verdict']) {
      const { nodeId } = await cdp.send('DOM.querySelector', { nodeId: root.nodeId, selector: '#' + id });
      backendIdOf[id] = (await cdp.send('DOM.describeNode', { nodeId })).node.backendNodeId;
    }
    return { nodes, backendIdOf };
  } finally {
    await cdp.detach();
  }
}

// Until the live region holds `line`.
async function waitForReading(page, line) {
  await page.waitForFunction(
      (l) => [...document.querySelectorAll('#reading p')].some((p) => p.textContent === l), line,
      { timeout: 10000, polling: 20 });
}

test('a screen reader gets the main menu and the course pages in reading order', async () => {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  try {
    const { page, problems } = await openCourse(context, baseUrl);
    await typeKeys(page, ['x']);
    await waitForReading(page, 'הקש ESC ליציאה');
    const menu = [
      'הקורס בנוי מ-2 חלקים נפרדים.',
      '1. טריגונומטריה חלק א` - הקש 1',
      '2. טריגונומטריה חלק ב` - הקש 2',
      'הקש ESC ליציאה',
    ];
    assert.deepEqual(await liveRegionLines(page), menu);

    // The course is one application with a name that says how to use it;
    // the picture says nothing of its own, so that every line of the screen
    // is in the tree once, in the live region.
    const tree = await accessibilityTree(page);
    const apps = tree.nodes.filter((n) => n.role.value === 'application');
    assert.equal(apps.length, 1, 'one application');
    assert.equal(apps[0].backendDOMNodeId, tree.backendIdOf.course);
    assert.match(apps[0].name.value, /Tab/);
    assert.match(apps[0].name.value, /מקשים הולכים לקורס/);
    assert.ok(!tree.nodes.some((n) => !n.ignored && n.backendDOMNodeId === tree.backendIdOf.view),
              'the canvas is in the accessibility tree');
    assert.ok(!(apps[0].description && apps[0].description.value), 'the course area has a description to read');
    for (const line of menu) {
      const said = tree.nodes.filter((n) => !n.ignored && n.role.value === 'StaticText' && n.name.value === line);
      assert.equal(said.length, 1, `"${line}" is in the tree ${said.length} times`);
    }

    for (const [section, pageNumber, keys] of [[1, 25, ['1', '3', '2', '5', 'Enter']],
                                               [2, 50, ['0', '9', '2', '3', '5', '0', 'Enter']]]) {
      await typeKeys(page, keys);
      await waitForReading(page, `דף: ${pageNumber} פרק:`);
      const lines = await liveRegionLines(page);
      assert.equal(lines[lines.length - 1], 'ENTER להמשך, 1 לדף הקודם, 0 ליציאה:');
      // Each line of the source, in order, at the start of a line of the
      // region (a figure's labels on the same row come after it).
      let at = 0;
      for (const want of sourceReading(section, pageNumber)) {
        while (at < lines.length && !lines[at].startsWith(want)) ++at;
        assert.ok(at < lines.length, `page ${pageNumber}: "${want}" is not read in its place:\n${lines.join('\n')}`);
      }
    }
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

// ---- From the keyboard alone --------------------------------------------------

// Until the help line is that of screen `kind` (web/trig.js tells the
// screen by its prompt once it has settled).
async function waitForScreenKind(page, kind) {
  await page.waitForFunction((k) => trigPage.screenKind === k, kind, { timeout: 10000, polling: 20 });
}

const focused = (page) => page.evaluate(() => document.activeElement && document.activeElement.id);

test('from the keyboard alone: title, a page, a drill and its verdict, and out; the help follows', async () => {
  const context = await browser.newContext({ viewport: { width: 1024, height: 768 } });
  try {
    const { page, problems } = await openCourse(context, baseUrl);
    assert.equal(await focused(page), 'course', 'the course has the focus from the start');
    // Every text each live region is given.
    await page.evaluate(() => {
      window.regionTexts = { reading: [], verdict: [] };
      for (const id of ['reading', 'verdict']) {
        new MutationObserver(() => {
          for (const p of document.getElementById(id).children) window.regionTexts[id].push(p.textContent);
        }).observe(document.getElementById(id), { childList: true, subtree: true, characterData: true });
      }
    });
    const walk = [
      // keys, the headless keys so far, the screen's kind, what its help line says
      [['x'], 'x', 'menu', /ESC<\/kbd>: יציאה מהקורס/],
      [['1'], 'x1', 'section', /דף לפי מספרו/],
      [['3'], 'x13', 'number', /מספר הדף/],
      [['2', '5', 'Enter'], 'x1325<enter>', 'page', /גם <kbd>ESC<\/kbd>\): הלאה/],
      // ESC on a page turns it, as the help line says.
      [['Escape'], 'x1325<enter><esc>', 'page', /הלאה/],
      [['0', '3', '3', '1', 'Enter'], 'x1325<enter><esc>0331<enter>', 'drill', /התשובה ו-<kbd>ENTER/],
      [['3', '2', '.', '5', '4', 'Enter'], 'x1325<enter><esc>0331<enter>32.54<enter>', 'drill-done', /תרגיל נוסף/],
      [['Enter'], 'x1325<enter><esc>0331<enter>32.54<enter><enter>', 'page', /הלאה/],
      [['0', '9'], 'x1325<enter><esc>0331<enter>32.54<enter><enter>09', 'menu', /חלק א׳/],
    ];
    for (const [keys, script, kind, help] of walk) {
      await typeKeys(page, keys);
      await assertScreenIs(page, headless(script).image, script);
      await waitForScreenKind(page, kind);
      assert.match(await page.innerHTML('#help-he'), help, `the help line of ${script}`);
      // The key list marks this screen's keys.
      const marked = await page.evaluate(() => [...document.querySelectorAll('#keys dt.now')].map((d) => d.dataset.screen));
      assert.ok(marked.length > 0 && marked.every((m) => m === kind), `${script}: ${marked}`);
    }
    // The verdict was said by the assertive region, and only by it.
    const said = await page.evaluate(() => window.regionTexts);
    assert.ok(said.verdict.some((t) => /נכון$/.test(t)), said.verdict.join(' | '));
    const twice = said.reading.filter((t) => /נכון$|ציון/.test(t));
    assert.deepEqual(twice, [], 'the verdict was read by the polite region too');
    const tree = await accessibilityTree(page);
    const live = (id) => {
      const n = tree.nodes.find((x) => x.backendDOMNodeId === tree.backendIdOf[id]);
      return ((n.properties || []).find((p) => p.name === 'live') || { value: {} }).value.value;
    };
    assert.equal(live('verdict'), 'assertive');
    assert.equal(live('reading'), 'polite');
    await typeKeys(page, ['Escape']);
    assert.equal(await page.evaluate(() => trigPage.status), 0);
    // The notice's button has the focus; ENTER starts again.
    assert.equal(await focused(page), 'again');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => window.trigPage && trigPage.firstFrameAt !== null && trigPage.state === 'key',
                               null, { timeout: 30000, polling: 10 });
    assert.equal(await focused(page), 'course', 'the course has the focus after starting again');
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

test('from the keyboard alone: Tab reaches every control in order, ENTER and Space work them', async () => {
  const context = await browser.newContext({ viewport: { width: 1024, height: 768 }, acceptDownloads: true });
  try {
    const { page, problems } = await openCourse(context, baseUrl);
    await typeKeys(page, ['x']);
    const order = [];
    for (let i = 0; i < 6; ++i) {
      await page.keyboard.press('Tab');
      order.push(await focused(page));
    }
    assert.deepEqual(order, ['keyboard', 'bar-toggle', 'help-open', 'save-picture', 'edition', 'booklet']);
    for (let i = 0; i < 6; ++i) await page.keyboard.press('Shift+Tab');
    assert.equal(await focused(page), 'course', 'Shift+Tab goes back to the course');

    // Away from the course, its keys are the page's: a digit does nothing.
    await page.keyboard.press('Tab');
    const taken = await page.evaluate(() => trigPage.keysTaken);
    await page.keyboard.press('1');
    assert.equal(await page.evaluate(() => trigPage.keysTaken), taken, 'a key reached the course from a button');

    // The key bar: ENTER shows it, Tab reaches its keys, Space presses one.
    await page.keyboard.press('Tab');
    assert.equal(await focused(page), 'bar-toggle');
    await page.keyboard.press('Enter');
    assert.ok(await page.isVisible('#bar'));
    assert.equal(await page.getAttribute('#bar-toggle', 'aria-pressed'), 'true');
    for (let i = 0; i < 5; ++i) await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement.dataset.key), '1', 'Tab reaches the bar');
    assert.equal(await page.evaluate(() => document.activeElement.getAttribute('aria-label')), null);
    await typeKey(page, () => page.keyboard.press('Space'));
    await assertScreenIs(page, headless('x1').image, 'Space on the bar\'s 1');
    // Every key of the bar is a button with a Hebrew name, or a digit.
    const names = [...(await page.locator('#bar').ariaSnapshot()).matchAll(/button "([^"]*)"/g)].map((m) => m[1]);
    assert.equal(names.length, 17, names.join(', '));
    const unnamed = names.filter((n) => !/^\d$/.test(n) && !/[\u05d0-\u05ea]/.test(n));
    assert.deepEqual(unnamed, [], 'keys of the bar without a Hebrew name');

    // The key list: Space opens it, ESC closes it, the focus comes back;
    // ENTER opens it, its button closes it.
    for (let i = 0; i < 4; ++i) await page.keyboard.press('Shift+Tab');
    assert.equal(await focused(page), 'help-open');
    await page.keyboard.press('Space');
    assert.ok(await page.evaluate(() => document.getElementById('keys').open), 'Space opens the key list');
    await page.keyboard.press('Escape');
    assert.ok(!(await page.evaluate(() => document.getElementById('keys').open)), 'ESC closes the key list');
    assert.equal(await focused(page), 'help-open', 'the focus went back to the button');
    await page.keyboard.press('Enter');
    await page.keyboard.press('Tab');
    assert.equal(await focused(page), 'keys-close');
    await page.keyboard.press('Enter');
    assert.ok(!(await page.evaluate(() => document.getElementById('keys').open)));
    assert.equal(await focused(page), 'help-open');

    // The picture: ENTER downloads it.
    await page.keyboard.press('Tab');
    assert.equal(await focused(page), 'save-picture');
    const [download] = await Promise.all([page.waitForEvent('download'), page.keyboard.press('Enter')]);
    assert.match(download.suggestedFilename(), /^trig-.*\.png$/);
    // The edition list, then the booklet: ENTER opens it.
    await page.keyboard.press('Tab');
    assert.equal(await focused(page), 'edition');
    await page.keyboard.press('Tab');
    assert.equal(await focused(page), 'booklet');
    const [booklet] = await Promise.all([context.waitForEvent('page'), page.keyboard.press('Enter')]);
    await booklet.waitForLoadState();
    assert.match(booklet.url(), /booklet\/index\.html$/);
    await booklet.close();

    // The phone's keyboard: ENTER opens its field, which types into the course.
    for (let i = 0; i < 5; ++i) await page.keyboard.press('Shift+Tab');
    assert.equal(await focused(page), 'keyboard');
    await page.keyboard.press('Enter');
    assert.equal(await focused(page), 'typing');
    await typeKeys(page, ['9']);
    await assertScreenIs(page, headless('x19').image, 'typed into the phone keyboard\'s field');
    // A click on the help line, beside the screen, gives the course its keys back.
    await page.locator('#keyboard').focus();
    await page.click('#help-en');
    assert.equal(await focused(page), 'course');
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

test('on a phone, an 80-column text screen is shown as its text, and one tap shows the picture', async () => {
  const context = await phoneContext();
  try {
    const { page, problems } = await openCourse(context, baseUrl);
    const view = async () => page.evaluate(() => {
      const t = document.getElementById('textview');
      const st = getComputedStyle(t);
      return { text: document.body.classList.contains('as-text'), shown: t.offsetParent !== null,
               canvas: getComputedStyle(document.getElementById('view')).visibility,
               lines: [...t.querySelectorAll('p')].map((p) => p.textContent),
               fontPx: parseFloat(st.fontSize), dir: st.direction, toggle: document.getElementById('view-toggle').offsetParent !== null };
    });
    // The course description: 80 columns.
    let v = await view();
    assert.ok(v.text && v.shown && v.canvas === 'hidden', JSON.stringify(v));
    assert.equal(v.lines[0], 'טריגונומטריה');
    assert.ok(v.lines.includes('להמשך הקש ENTER'));
    assert.ok(v.fontPx >= 16, `${v.fontPx}px`);
    assert.equal(v.dir, 'rtl');
    assert.ok(v.toggle, 'the button is shown');
    // One tap: the picture; another: the text again.
    await page.locator('#view-toggle').tap();
    v = await view();
    assert.ok(!v.text && !v.shown && v.canvas === 'visible', JSON.stringify(v));
    await page.locator('#view-toggle').tap();
    assert.ok((await view()).text);
    // From a keyboard too: ENTER on the button.
    await page.focus('#view-toggle');
    await page.keyboard.press('Enter');
    assert.ok(!(await view()).text, 'ENTER on the button shows the picture');
    assert.equal(await page.getAttribute('#view-toggle', 'aria-pressed'), 'false');
    await page.keyboard.press('Enter');
    assert.ok((await view()).text);
    // A tap on the text is ENTER: the main menu, also as text.
    await tapKey(page, '#course');
    await assertScreenIs(page, headless('<enter>').image, 'the main menu');
    await page.waitForFunction(() => [...document.querySelectorAll('#textview p')]
        .some((p) => p.textContent === 'הקש ESC ליציאה'), null, { timeout: 5000 });
    // A graphics page is its picture, and the button goes.
    await tapKeys(page, ['1', '1']);
    v = await view();
    assert.ok(!v.text && v.canvas === 'visible' && !v.toggle, JSON.stringify(v));
    await assertNoScrolling(page, 'with the text view');
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

// ---- Size ---------------------------------------------------------------------

test('the page offers every edition it carries and keeps the one chosen in its address', async () => {
  const context = await browser.newContext({ viewport: { width: 1024, height: 768 } });
  try {
    const { page, problems } = await openCourse(context, baseUrl);
    const options = await page.evaluate(() => [...document.querySelectorAll('#edition option')]
      .map((o) => [o.value, o.selected]));
    assert.deepEqual(options, [['original', true], ['revised', false]]);
    // Choosing the revised edition opens the page again with it named in
    // the address, and the course it shows is that edition: its section
    // menu offers the way back to where the student stopped.
    await Promise.all([page.waitForNavigation(), page.selectOption('#edition', 'revised')]);
    assert.match(page.url(), /[?&]course=revised\b/);
    await page.waitForFunction(() => window.trigPage && trigPage.firstFrameAt !== null, null, { timeout: 30000 });
    await waitForKeyWait(page, 1);
    assert.equal(await page.evaluate(() => document.getElementById('edition').value), 'revised');
    await typeKeys(page, ['x', '1']);
    const menu = await page.evaluate(() => UTF8ToString(Module._trig_reading_text()));
    assert.match(menu, /המשך מהמקום שבו עצרת/, menu);
    // An address naming no edition the build has shows the default one.
    const other = await openCourse(context, baseUrl + '?course=nosuch');
    assert.equal(await other.page.evaluate(() => document.getElementById('edition').value), 'original');
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

test('what the site weighs', () => {
  const zlib = require('node:zlib');
  const served = ['index.html', 'trig.js', 'trig.wasm', 'trig.data', 'manifest.webmanifest', 'icon-192.png',
                  'icon-512.png', 'icon-maskable-512.png', 'sw.js'];
  const gz = (f) => zlib.gzipSync(fs.readFileSync(path.join(siteDir, f)), { level: 9 }).length;
  figures.siteGzipBytes = served.reduce((sum, f) => sum + gz(f), 0);
  figures.singleFileGzipBytes = gz('trig-single.html');
  // The whole course, both editions with the words a screen reader is
  // given for every page, stays well under what a slow phone line loads in
  // a few seconds.
  assert.ok(figures.siteGzipBytes < 320 * 1024, `${figures.siteGzipBytes} bytes gzipped`);
});

// The number of pages of a PDF: pdfinfo's count where it is installed
// (poppler-utils), else the page objects of the file.
function pdfPages(file) {
  const info = spawnSync('pdfinfo', [file], { encoding: 'utf8' });
  if (!info.error && info.status === 0) {
    const m = /^Pages:\s+(\d+)/m.exec(info.stdout);
    if (m) return Number(m[1]);
  }
  return (fs.readFileSync(file, 'latin1').match(/\/Type\s*\/Page\b(?!s)/g) || []).length;
}

// The mean darkness (0 white to 1 black) of the printed pages of a PDF, as
// the toner they take: every page rasterised in grey by pdftoppm
// (poppler-utils) at 30 dots an inch.
function tonerOf(pdf) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'trig-toner-'));
  try {
    const run = spawnSync('pdftoppm', ['-gray', '-r', '30', pdf, path.join(dir, 'p')], { encoding: 'utf8' });
    assert.equal(run.status, 0, `pdftoppm: ${run.error || run.stderr}`);
    let dark = 0;
    let pixels = 0;
    const pages = [];
    for (const name of fs.readdirSync(dir).sort()) {
      const data = fs.readFileSync(path.join(dir, name));
      // P5 WIDTH HEIGHT MAXVAL, then one byte a pixel.
      const m = /^P5\s+(\d+)\s+(\d+)\s+(\d+)\s/.exec(data.subarray(0, 64).toString('latin1'));
      assert.ok(m, `${name} is no PGM`);
      const body = data.subarray(m[0].length);
      let pageDark = 0;
      for (const v of body) pageDark += 255 - v;
      pages.push(pageDark / 255 / body.length);
      dark += pageDark / 255;
      pixels += body.length;
    }
    return { mean: dark / pixels, darkest: Math.max(...pages), pages: pages.length };
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

test('the booklet beside the course, read and printed one course page a sheet', async () => {
  assert.ok(fs.existsSync(path.join(siteDir, 'booklet', 'index.html')), 'web/build.sh exports the booklet');
  const context = await browser.newContext({ viewport: { width: 1000, height: 800 } });
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'trig-booklet-'));
  try {
    // The course's page links to it.
    const { page: course } = await openCourse(context, baseUrl);
    const link = course.locator('a#booklet');
    assert.match(await link.getAttribute('aria-label'), /הקורס כחוברת/);
    assert.ok(await link.isVisible(), 'the link is shown');
    assert.equal(await link.getAttribute('href'), 'booklet/index.html');

    const page = await context.newPage();
    const problems = [];
    page.on('pageerror', (e) => problems.push(e.message));
    page.on('requestfailed', (r) => problems.push(`failed to load ${r.url()}`));
    await page.goto(new URL('booklet/index.html', baseUrl).href, { waitUntil: 'load' });
    const sheets = await page.locator('article.sheet').count();
    assert.ok(sheets > 80, `${sheets} pages in the booklet`);
    // Every picture loaded, at its own size.
    const broken = await page.evaluate(() => [...document.images]
        .filter((i) => !i.complete || i.naturalWidth !== Number(i.getAttribute('width')) ||
                       i.naturalHeight !== Number(i.getAttribute('height')))
        .map((i) => i.src));
    assert.deepEqual(broken, []);
    // What a screen reader is given for a page: its heading, the picture's
    // text and the page's lines as text.
    const tree = await page.locator('#s1-p25').ariaSnapshot();
    assert.match(tree, /heading "[^"]*דף 25[^"]*" \[level=3\]/);
    assert.match(tree, /img "[^"]+"/);
    assert.match(tree, /paragraph: .*משולש/);

    // Printed: the cover with the table of contents, one sheet for every
    // course page and chapter card, and each section's answer key.
    const keys = await page.locator('div.key').count();
    assert.equal(keys, 2, 'an answer key for each section');
    const pdf = path.join(dir, 'booklet.pdf');
    await page.pdf({ path: pdf, preferCSSPageSize: true, printBackground: true });
    const printed = pdfPages(pdf);
    assert.ok(printed >= sheets + 1 + keys && printed <= sheets + 1 + 4 * keys, `${printed} sheets printed`);
    figures.bookletSheets = printed;
    // In ink-light colours: the print pictures, not the screen's.
    const toner = tonerOf(pdf);
    figures.bookletToner = { mean: +(100 * toner.mean).toFixed(2), darkestPage: +(100 * toner.darkest).toFixed(2) };
    assert.equal(toner.pages, printed);
    assert.ok(toner.mean <= 0.08, `the booklet's pages are ${(100 * toner.mean).toFixed(1)}% dark on average`);

    // Two course pages to a sheet, exported afresh.
    const two = path.join(dir, 'two');
    const run = spawnSync(trigExe, ['--export', two, '--per-sheet', '2'], { cwd: buildDir, encoding: 'utf8' });
    assert.equal(run.status, 0, run.stderr);
    const twoPage = await context.newPage();
    await twoPage.goto('file://' + path.join(two, 'index.html'), { waitUntil: 'load' });
    const twoPdf = path.join(dir, 'two.pdf');
    await twoPage.pdf({ path: twoPdf, preferCSSPageSize: true, printBackground: true });
    const twoSheets = pdfPages(twoPdf);
    figures.bookletSheetsTwoPerSheet = twoSheets;
    assert.ok(twoSheets <= Math.ceil(sheets / 2) + 2 + 4 * keys && twoSheets < printed * 0.62,
              `${twoSheets} sheets for ${sheets} pages, two to a sheet`);
    const twoToner = tonerOf(twoPdf);
    figures.bookletTonerTwoPerSheet = +(100 * twoToner.mean).toFixed(2);
    assert.ok(twoToner.mean <= 0.08, `two to a sheet: ${(100 * twoToner.mean).toFixed(1)}% dark`);
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('the save picture button downloads the screen as a 4:3 picture at the canvas\'s size', async () => {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, deviceScaleFactor: 1,
                                             acceptDownloads: true });
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'trig-picture-'));
  try {
    const { page, problems } = await openCourse(context, baseUrl);
    await typeKeys(page, ['x', '1', '1']);
    const shot = headless('x11').image;
    await assertScreenIs(page, shot, 'page 1');
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#save-picture')]);
    assert.match(download.suggestedFilename(), /^trig-\d{4}-\d{2}-\d{2}-\d{6}\.png$/);
    const file = path.join(dir, 'picture.png');
    await download.saveAs(file);
    const picture = readPng(file);
    const canvas = await page.evaluate(() => [document.getElementById('view').width,
                                              document.getElementById('view').height]);
    assert.deepEqual([picture.width, picture.height], canvas, 'the picture is the canvas\'s size');
    figures.savedPicture = `${picture.width}x${picture.height}`;
    assert.ok(Math.abs(picture.width * 3 - picture.height * 4) <= 4, `${picture.width}x${picture.height} is not 4:3`);
    // The native screen, each device pixel from the source pixel under it
    // as the native program maps them: column x * w / W, row y * h / H.
    const expected = { width: picture.width, height: picture.height,
                       rgba: Buffer.alloc(picture.width * picture.height * 4) };
    for (let y = 0; y < picture.height; ++y) {
      const sy = Math.floor(y * shot.height / picture.height);
      for (let x = 0; x < picture.width; ++x) {
        const sx = Math.floor(x * shot.width / picture.width);
        shot.rgba.copy(expected.rgba, (y * picture.width + x) * 4, (sy * shot.width + sx) * 4,
                       (sy * shot.width + sx) * 4 + 4);
      }
    }
    assertSameImage(picture, expected, 'the saved picture');
    // Where the canvas is three times 320 x 240, it is the headless shot at
    // --scale 3, as the window's picture key saves it.
    if (canvas[0] === 960) assertSameImage(picture, headless('x11', ['--scale', '3']).image, 'at three times');
    // The button keeps no focus: the keys still go to the course.
    assert.notEqual(await page.evaluate(() => document.activeElement && document.activeElement.id), 'save-picture');
    await typeKeys(page, ['Enter']);
    await assertScreenIs(page, headless('x11<enter>').image, 'page 2 after the picture');
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

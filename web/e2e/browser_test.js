// The course in a browser, end to end: Debian's Chromium, driven by
// playwright-core, types the same keys as a headless-mode run of the native
// program and must show the same screens, pixel for pixel at native size,
// and request the same beep.
//
//   node browser_test.js BUILD_DIR SITE_DIR
// BUILD_DIR is the native build (its trig makes the reference shots),
// SITE_DIR the page folder that web/build.sh makes.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { chromium } = require('playwright-core');
const { readPng } = require('./png.js');

const buildDir = path.resolve(process.argv[2] || path.join(__dirname, '../../build'));
const siteDir = path.resolve(process.argv[3] || path.join(__dirname, '../../build-web/site'));
const trigExe = path.join(buildDir, 'trig');

// ---- The native program's view of the same keys ---------------------------

// Runs `trig --headless` with `keys`; gives its exit status, its last shot
// and its events (virtual time, what, value).
function headless(keys) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'trig-e2e-'));
  try {
    const eventsPath = path.join(dir, 'events.txt');
    const run = spawnSync(trigExe, ['--headless', '--keys', keys, '--shots', dir, '--events', eventsPath],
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

const kTypes = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript',
                 '.wasm': 'application/wasm', '.data': 'application/octet-stream' };

function serve(root) {
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://127.0.0.1').pathname);
    const file = path.join(root, path.normalize(name === '/' ? '/index.html' : name));
    if (!file.startsWith(root + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { 'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream',
                         'Cache-Control': 'no-store' });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

function chromiumOnPath() {
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const p = path.join(dir, name);
      try {
        fs.accessSync(p, fs.constants.X_OK);
        return p;
      } catch {}
    }
  }
  throw new Error('no chromium on PATH (scripts/install-deps.sh --test installs it)');
}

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

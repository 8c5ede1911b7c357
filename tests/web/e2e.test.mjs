// The browser build end to end, in a real (headless) Chromium with touch: the page loads
// cleanly, a second tab keeps off the saved data, a finger starts a run and steers the
// rocket, a hidden page pauses, a run ends on the final screen and its score is shared,
// and the auras it earned are still in the save after a reload. Screenshots go to
// build/test-artifacts/.
//
//   node tests/web/e2e.test.mjs      (needs scripts/web --build first; exit 77 when absent)
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import {
  artifactDir, buildDir, findChromium, launchChromium, serveBuild, webBuildPresent,
} from './browser.mjs';

if (process.env.VELMORA_WEB === '0' || !webBuildPresent() || !findChromium()) {
  console.log(`skipped: needs ${buildDir}/index.html (scripts/web --build) and chromium`);
  process.exit(77);
}

const W = 1280;
const H = 720;
let server;
let browser;
let context;
let page;
let cdp;
const problems = [];  // console errors and uncaught exceptions, over the whole session

before(async () => {
  mkdirSync(artifactDir, { recursive: true });
  server = await serveBuild();
  browser = await launchChromium({ width: W, height: H });
  // A phone-like page: touch events, a fresh profile (empty IndexedDB).
  context = await browser.newContext({ viewport: { width: W, height: H }, hasTouch: true });
  page = await context.newPage();
  page.on('console', (m) => {
    if (m.type() === 'error') problems.push(`console: ${m.text()}`);
  });
  page.on('pageerror', (e) => problems.push(`exception: ${e.message}`));
  cdp = await context.newCDPSession(page);
});

after(async () => {
  await browser?.close();
  await server?.close();
});

const report = () => page.evaluate(() => window.velmora.report());

async function open(query) {
  await page.goto(server.url + query);
  await page.waitForFunction(() => window.velmora && (window.velmora.firstFrameMs
    || window.velmora.failed), null, { timeout: 60_000 });
  assert.equal(await page.evaluate(() => window.velmora.failed), null);
  // A few frames, so the scene has started.
  await page.waitForFunction(() => window.velmora.report().frames > 5, null, { timeout: 30_000 });
}

// One finger from (x, y) straight up or down by dy CSS pixels in `steps` moves.
async function drag(x, y, dy, steps = 12) {
  const touch = (type, points) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints: points });
  await touch('touchStart', [{ x, y, id: 1 }]);
  for (let i = 1; i <= steps; i++) {
    await touch('touchMove', [{ x, y: y + (dy * i) / steps, id: 1 }]);
    await page.waitForTimeout(25);
  }
  await touch('touchEnd', []);
}

// A short tap of one finger on the user-interface element at `path`; false (and no tap)
// while it is not on screen.
async function tap(path) {
  const r = await page.evaluate((p) => window.velmora.uiRect(p), path);
  if (!r || !r.active) return false;
  const point = [{ x: r.x + r.w / 2, y: r.y + r.h / 2, id: 2 }];
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: point });
  await page.waitForTimeout(150);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  return true;
}

// Taps `path` until the screen changes to one of `states` (a screen takes no taps while it
// fades in); returns that state.
async function tapUntil(path, states) {
  const end = Date.now() + 60_000;
  for (;;) {
    const now = screensOf(await report()).at(-1);
    if (states.includes(now)) return now;
    if (Date.now() > end) assert.fail(`tapping ${path} never led to ${states}; at ${now}`);
    // The screen is recorded at once, its panel shows only once the fade reaches black.
    const r = await page.evaluate((p) => window.velmora.uiRect(p), path);
    if (r && r.active) await tap(path);
    await page.waitForTimeout(500);
  }
}

// Polls the report until `pred` holds for it; returns that report.
async function until(pred, timeoutMs, what) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const r = await report();
    if (pred(r)) return r;
    if (Date.now() > end) assert.fail(`timed out waiting for ${what}; report: ${JSON.stringify(r)}`);
    await page.waitForTimeout(250);
  }
}

const audioState = () => page.evaluate(() => {
  const sdl = window.Module.SDL2;
  return sdl && sdl.audioContext ? sdl.audioContext.state : 'no sound device';
});
const lastRun = (r) => (r.runs && r.runs.length ? r.runs[r.runs.length - 1] : null);
const screensOf = (r) => (r.screens || []).map((s) => s.state);

test('the page loads and draws without console errors', async () => {
  await open('?seed=11&report=/tmp/report.json');
  const size = await page.evaluate(() => {
    const c = document.getElementById('canvas');
    return { w: c.width, h: c.height };
  });
  // The canvas fills the page.
  assert.deepEqual(size, { w: W, h: H });
  assert.equal(screensOf(await report())[0], 'main', 'the home screen comes first');
  // The sound device is open (phones hold it until the first touch; this automated
  // browser counts as touched already).
  assert.notEqual(await audioState(), 'no sound device');
  assert.deepEqual(problems, []);
});

test('a second tab does not start the game while the first has it open', async () => {
  const second = await context.newPage();
  try {
    await second.goto(server.url);
    await second.waitForFunction(() => window.velmora && window.velmora.failed, null,
      { timeout: 30_000 });
    assert.match(await second.evaluate(() => window.velmora.failed), /already open/);
    assert.equal(await second.evaluate(() => window.velmora.firstFrameMs), null);
  } finally {
    await second.close();
  }
});

test('a finger on the play button starts a run, through the tutorial the first time', async () => {
  const next = await tapUntil('Menus/main/Play', ['tutorial', 'game']);
  if (next === 'tutorial') await tapUntil('Menus/tutorial/Start', ['game']);
  await until((r) => r.rocket, 20_000, 'a rocket');
  assert.deepEqual(problems, []);
});

test('a hidden page pauses the game and its sound, and it goes on when shown again', async () => {
  // What the browser tells a page when its tab goes to the background (a headless page is
  // never really hidden).
  const setHidden = (hidden) => page.evaluate((h) => {
    Object.defineProperty(document, 'hidden', { value: h, configurable: true });
    Object.defineProperty(document, 'visibilityState', {
      value: h ? 'hidden' : 'visible', configurable: true });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
  // Early in the run (the start is a flat tunnel, so it is still on).
  assert.equal(lastRun(await report()).hit, null, 'the run is still on');
  await setHidden(true);
  await page.waitForFunction(() => window.Module.SDL2.audioContext.state === 'suspended', null,
    { timeout: 10_000 });
  // Frames still come here, so the pause shows as game time standing still.
  const paused = await until((() => {
    let last = null;
    return (r) => {
      const still = last !== null && r.gameSeconds === last.gameSeconds && r.frames > last.frames;
      last = r;
      return still;
    };
  })(), 10_000, 'game time to stop');
  await page.waitForTimeout(500);
  assert.equal((await report()).gameSeconds, paused.gameSeconds, 'no game time passes');
  await setHidden(false);
  await until((r) => r.gameSeconds > paused.gameSeconds, 10_000, 'game time to go on');
  await page.waitForFunction(() => window.Module.SDL2.audioContext.state === 'running', null,
    { timeout: 10_000 });
  assert.deepEqual(problems, []);
});

test('a finger dragged up and then down steers the rocket; touching started sound and full screen', async () => {
  const y0 = (await report()).rocket.y;
  await drag(W / 2, H / 2, -H / 4);
  // The rocket eases toward its new height over a few frames.
  const up = (await until((r) => r.rocket && r.rocket.y > y0 + 4, 20_000,
    `the rocket to climb from ${y0}`)).rocket;
  await page.screenshot({ path: join(artifactDir, 'web-run.png') });
  // Touches are the gesture browsers wait for: the sound runs, and the page asked for the
  // full screen.
  await page.waitForFunction(() => window.Module.SDL2.audioContext.state === 'running', null,
    { timeout: 10_000 });
  assert.ok(await page.evaluate(() => document.fullscreenElement !== null), 'full screen');
  await drag(W / 2, H / 4, H / 4);
  const down = (await until((r) => r.rocket && r.rocket.y < up.y - 4, 20_000,
    `the rocket to sink from ${up.y}`)).rocket;
  assert.ok(down.x > up.x, 'it keeps flying right');
  assert.deepEqual(problems, []);
});

test('a run ends on the final screen, its score can be shared, and its auras survive a reload', async () => {
  // Runs in a fresh profile until one has earned auras (most do before the first crash);
  // each reload starts a new run with the wallet read back from IndexedDB.
  let wallet = 0;
  let earned = 0;
  for (let attempt = 0; attempt < 4 && earned === 0; attempt++) {
    if (attempt > 0) await open(`?start=game&seed=${21 + attempt}&report=/tmp/report.json`);
    const start = await report();
    assert.equal(start.balance, wallet, 'the wallet read back is the one the last run left');
    const ended = await until((r) => lastRun(r) && lastRun(r).hit !== null
      && screensOf(r).includes('final'), 150_000, 'the run to end on the final screen');
    const run = lastRun(ended);
    assert.equal(screensOf(ended).at(-1), 'final', 'the final screen shows');
    // The picture once the screen has faded in and counted up.
    await page.waitForTimeout(3000);
    await page.screenshot({ path: join(artifactDir, 'web-final.png') });
    if (attempt === 0) {
      // Sharing the score opens the phone's share sheet (recorded here instead).
      await page.evaluate(() => {
        window.sharedTexts = [];
        navigator.share = (data) => { window.sharedTexts.push(data.text); return Promise.resolve(); };
      });
      assert.ok(await tap('Menus/final/Share'), 'the share button is on screen');
      const shared = await page.waitForFunction(() => window.sharedTexts[0], null,
        { timeout: 10_000 });
      assert.match(await shared.jsonValue(), new RegExp(`\\b${run.finalScore}\\b`));
    }
    earned = run.auraCollected;
    assert.equal(ended.balance, start.balance + earned, 'the run\'s auras went into the wallet');
    wallet = ended.balance;
    // The save reaches IndexedDB before the page goes away.
    await page.waitForFunction(() => !window.velmora.persisting(), null, { timeout: 10_000 });
  }
  assert.ok(earned > 0, 'some run earned auras');
  await page.reload();
  await page.waitForFunction(() => window.velmora && window.velmora.firstFrameMs, null,
    { timeout: 60_000 });
  const files = await page.evaluate(() => window.Module.FS.readdir('/data'));
  assert.ok(files.includes('gamedata.dat'), `the save is in the IndexedDB folder: ${files}`);
  const reloaded = await report();
  assert.equal(reloaded.balance, wallet, 'the wallet survived the reload');
  assert.deepEqual(problems, []);
});

// The browser build in headless Chromium (WebGL 2 through SwiftShader, on the CPU) at
// 1280x720: load time to the first frame, and 600 frames of a run steered by the built-in
// pilot: the game's own work per frame (wasm, without the GPU process) and the time between
// the frames the page got (everything, drawing included). Also the download sizes.
//
//   node bench/web.mjs [--frames N] [--loads N]     (after scripts/web --build --test-deps)
import { readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';
import { buildDir, launchChromium, serveBuild, webBuildPresent } from '../tests/web/browser.mjs';

const arg = (name, fallback) => {
  const i = process.argv.indexOf(name);
  return i > 0 ? Number(process.argv[i + 1]) : fallback;
};
const frames = arg('--frames', 600);
const loads = arg('--loads', 3);

if (!webBuildPresent()) {
  console.log(`web bench: no browser build in ${buildDir} (scripts/web --build)`);
  process.exit(0);
}

const quantile = (xs, q) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.floor(q * s.length))];
};
const ms = (x) => `${x.toFixed(2)} ms`;
const kib = (n) => `${(n / 1024).toFixed(0)} KiB`;

console.log('== web (headless Chromium, SwiftShader, 1280x720)');
for (const f of ['index.wasm', 'index.data', 'index.js', 'index.html']) {
  const bytes = readFileSync(join(buildDir, f));
  console.log(`${f.padEnd(11)} ${kib(statSync(join(buildDir, f)).size).padStart(9)}`
    + `   gzip ${kib(gzipSync(bytes, { level: 9 }).length).padStart(8)}`);
}

const server = await serveBuild();
const browser = await launchChromium({ width: 1280, height: 720 });
try {
  // Load: from navigation to the first frame the game drew, each in a fresh profile.
  const firstFrame = [];
  for (let i = 0; i < loads; i++) {
    const context = await browser.newContext({ viewport: { width: 1280, height: 720 } });
    const page = await context.newPage();
    await page.goto(server.url + '?seed=1');
    await page.waitForFunction(() => window.velmora && window.velmora.firstFrameMs, null,
      { timeout: 120_000 });
    firstFrame.push(await page.evaluate(() => window.velmora.firstFrameMs));
    await context.close();
  }
  console.log(`load to first frame: median ${ms(quantile(firstFrame, 0.5))} of ${loads}`
    + ` (${firstFrame.map((x) => x.toFixed(0)).join(', ')})`);

  // Frames: a piloted run (it does not crash soon), after two seconds of warm-up.
  const context = await browser.newContext({ viewport: { width: 1280, height: 720 } });
  const page = await context.newPage();
  await page.goto(server.url + '?seed=1&start=game&pilot=auto&report=/tmp/report.json');
  await page.waitForFunction(() => window.velmora && window.velmora.firstFrameMs, null,
    { timeout: 120_000 });
  await page.waitForTimeout(2000);
  const intervals = await page.evaluate((n) => new Promise((done) => {
    const out = [];
    let last = null;
    const step = (t) => {
      if (last !== null) out.push(t - last);
      last = t;
      if (out.length < n) requestAnimationFrame(step);
      else done(out);
    };
    requestAnimationFrame(step);
  }), frames);
  const work = await page.evaluate((n) => window.velmora.frameTimes(n), frames);
  const r = await page.evaluate(() => window.velmora.report());
  console.log(`frame interval over ${intervals.length} frames: median ${ms(quantile(intervals, 0.5))}`
    + `, p95 ${ms(quantile(intervals, 0.95))}`);
  console.log(`game work per frame over ${work.length} frames: median ${ms(quantile(work, 0.5))}`
    + `, p95 ${ms(quantile(work, 0.95))}`);
  console.log(`(run at ${r.runs && r.runs.length ? r.runs.at(-1).distance : '?'} m, `
    + `${r.frames} frames, peak ${r.peakLiveObjects} objects)`);
  await context.close();
} finally {
  await browser.close();
  await server.close();
}

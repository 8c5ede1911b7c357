import { launchChromium, serveBuild } from './browser.mjs';
const srv = await serveBuild();
const browser = await launchChromium();
const ctx = await browser.newContext({ viewport: { width: 1280, height: 720 }, hasTouch: true });
const page = await ctx.newPage();
page.on('console', (m) => { console.log('console.' + m.type(), m.text()); });
page.on('pageerror', (e) => console.log('pageerror', e.message));
await page.goto(srv.url + '?seed=' + (process.argv[2] || 1) + '&start=game');
await page.evaluate(() => window.velmora.started);
const cdp = await ctx.newCDPSession(page);
const touch = (type, pts) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints: pts });
const rep = () => page.evaluate(() => window.velmora.report());
await page.waitForTimeout(1000);
let r = await rep(); console.log('before', r.rocket, r.frames);
async function drag(dy) {
  await touch('touchStart', [{ x: 640, y: 360 }]);
  for (let i = 1; i <= 10; i++) { await touch('touchMove', [{ x: 640, y: 360 + dy * i / 10 }]); await page.waitForTimeout(30); }
  await touch('touchEnd', []);
}
await drag(-250); await page.waitForTimeout(1000);
r = await rep(); console.log('after up', r.rocket, r.frames);
await drag(500); await page.waitForTimeout(1000);
r = await rep(); console.log('after down', r.rocket, r.frames);
const t0 = Date.now();
await page.waitForFunction(() => { const r = window.velmora.report(); return r.runs && r.runs.length && r.runs[0].hit; }, null, { timeout: 180000, polling: 500 });
r = await rep(); console.log('ended', (Date.now() - t0) / 1000, JSON.stringify(r.runs), r.balance);
await browser.close(); await srv.close();

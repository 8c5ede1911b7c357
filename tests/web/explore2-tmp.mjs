import { launchChromium, serveBuild } from './browser.mjs';
const srv = await serveBuild();
const browser = await launchChromium();
const ctx = await browser.newContext({ viewport: { width: 1280, height: 720 }, hasTouch: true });
const page = await ctx.newPage();
page.on('console', (m) => { console.log('console.' + m.type(), JSON.stringify(m.text()), m.args().length); });
await page.goto(srv.url + '?seed=1&start=game');
await page.evaluate(() => window.velmora.started);
console.log(await page.evaluate(() => { const FS = Module.FS; const out = [];
  out.push(JSON.stringify(FS.readdir('/data')));
  try { FS.writeFile('/data/t.tmp', 'abc'); FS.rename('/data/t.tmp', '/data/t'); out.push('ok ' + FS.readFile('/data/t', {encoding:'utf8'})); } catch (e) { out.push('err ' + e); }
  return out.join('\n'); }));
await page.waitForTimeout(20000);
await browser.close(); await srv.close();

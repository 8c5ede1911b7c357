// The system's Chromium (Debian's package), headless, with WebGL 2 through SwiftShader,
// and a static server for build-web/ on the loopback interface. Shared by the browser
// test and the browser benchmark.
import { spawnSync } from 'node:child_process';
import { createReadStream, existsSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { dirname, extname, join, normalize, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
export const repoRoot = resolve(here, '..', '..');
export const buildDir = resolve(process.env.VELMORA_WEB_BUILD || join(repoRoot, 'build-web'));
export const artifactDir = resolve(
  process.env.VELMORA_ARTIFACTS || join(repoRoot, 'build', 'test-artifacts'));

export function webBuildPresent() {
  return existsSync(join(buildDir, 'index.html')) && existsSync(join(buildDir, 'index.wasm'));
}

export function findChromium() {
  for (const name of ['chromium', 'chromium-browser']) {
    const r = spawnSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' });
    if (r.status === 0 && r.stdout.trim()) return r.stdout.trim();
  }
  return null;
}

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
};

// Serves build-web/ on 127.0.0.1 at a free port. Resolves to { url, close }.
export function serveBuild() {
  const server = createServer((req, res) => {
    const path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const file = normalize(join(buildDir, path === '/' ? 'index.html' : path));
    if (!file.startsWith(buildDir + '/') || !existsSync(file) || !statSync(file).isFile()) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, {
      'Content-Type': types[extname(file)] || 'application/octet-stream',
      'Cache-Control': 'no-store',
    });
    createReadStream(file).pipe(res);
  });
  return new Promise((ok, fail) => {
    server.on('error', fail);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      ok({ url: `http://127.0.0.1:${port}/`, close: () => new Promise((c) => server.close(c)) });
    });
  });
}

// Headless Chromium from PATH; never a downloaded browser.
export async function launchChromium({ width = 1280, height = 720 } = {}) {
  const executablePath = findChromium();
  if (!executablePath) throw new Error('no chromium on PATH (apt-get install chromium)');
  const args = [
    '--use-angle=swiftshader',
    '--enable-unsafe-swiftshader',
    '--ignore-gpu-blocklist',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    '--disable-quic',
    '--no-first-run',
    '--disable-default-apps',
    '--mute-audio',
    `--window-size=${width},${height}`,
  ];
  // Chromium's sandbox cannot start as root; as any other user it stays on.
  const root = typeof process.getuid === 'function' && process.getuid() === 0;
  // Loaded here, so that a missing build can be reported before the package is needed.
  const { chromium } = await import('playwright-core');
  return chromium.launch({ executablePath, headless: true, args, chromiumSandbox: !root });
}

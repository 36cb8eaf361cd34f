// Clicks through the demonstration application in headless Chromium: the real server with
// the real extension library as its main page, every click of the demonstration pages and
// back, the posted form and its upload, and the pages' encoding as fresh browser contexts read
// it. A screenshot of each page goes to the screenshot folder for a person to look at.
//
// Usage: node demo_clicks.mjs <server program> <extension library> <site folder>
//        <picture folder> <upload folder> <screenshot folder>
import { chromium } from 'playwright-core';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { CHROMIUM } from './chromium_launch.mjs';

const [serverProgram, library, siteDir, pictureDir, uploadDir, shotDir] = process.argv.slice(2);
const BIG5_HOME = '\u56de\u9996\u9801';  // 回首頁
const HOME_TITLE = '\u6e2c\u8a66\u9996\u9801';  // 測試首頁

// A port below the kernel's ephemeral range (so no client socket takes it as its source port
// before the server binds it) and apart from the ports the other system tests use: their
// servers take theirs from 20000 to 29999, the flood clients from 10000 to 19999.
function bindsNow(port) {
  return new Promise((resolve) => {
    const probe = net.createServer();
    probe.once('error', () => resolve(false));
    probe.listen(port, '0.0.0.0', () => probe.close(() => resolve(true)));
  });
}

async function freePort() {
  for (let attempt = 0; attempt < 1000; ++attempt) {
    const port = 30000 + Math.floor(Math.random() * 2768);
    if (await bindsNow(port)) return port;
  }
  throw new Error('no free port for the server');
}

function canConnect(port) {
  return new Promise((resolve) => {
    const socket = net.connect(port, '127.0.0.1');
    socket.once('connect', () => { socket.destroy(); resolve(true); });
    socket.once('error', () => resolve(false));
  });
}

async function waitFor(condition, what, boundMs = 60000) {
  const deadline = Date.now() + boundMs;
  while (!(await condition())) {
    if (Date.now() > deadline) throw new Error(`gave up waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

// A site folder of its own: the special pages, the pictures and the library.
function layOutSite() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'demo_clicks_'));
  const copy = (from, keep) => {
    for (const name of fs.readdirSync(from)) {
      const file = path.join(from, name);
      if (keep(name) && fs.statSync(file).isFile()) fs.copyFileSync(file, path.join(dir, name));
    }
  };
  copy(siteDir, () => true);
  copy(pictureDir, (name) => name.endsWith('.jpg'));
  const dll = path.join(dir, path.basename(library));
  fs.copyFileSync(library, dll);
  return { dir, dll };
}

async function startServer(site, port) {
  fs.writeFileSync(path.join(site.dir, 'HttpPort.txt'), `HttpPort=${port}\r\n`);
  const log = fs.openSync(path.join(site.dir, 'server-output.log'), 'w');
  const server = spawn(serverProgram, [site.dll], {
    cwd: site.dir,
    env: { ...process.env, BROWSER: '/bin/true', QT_QPA_PLATFORM: 'offscreen' },
    stdio: ['ignore', log, log],
  });
  let ended = false;
  server.once('exit', () => { ended = true; });
  await waitFor(async () => ended || (await canConnect(port)), 'the server to listen');
  if (ended) throw new Error('the server ended before it listened');
  return server;
}

// A fresh profile whose default text encoding is Big5, as a user of these pages would set it.
function freshProfile() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'demo_clicks_profile_'));
  fs.mkdirSync(path.join(dir, 'Default'));
  const prefs = { intl: { charset_default: 'Big5' }, webkit: { webprefs: { default_charset: 'Big5' } } };
  fs.writeFileSync(path.join(dir, 'Default', 'Preferences'), JSON.stringify(prefs));
  return dir;
}

async function pageId(page) {
  return page.evaluate(() => document.documentElement.id);
}

async function expectPage(page, expected, step) {
  const id = await pageId(page);
  if (id !== expected) throw new Error(`${step}: got page "${id}", expected "${expected}"`);
  await page.screenshot({ path: path.join(shotDir, `${expected}.png`), fullPage: true });
  console.log(`ok - ${step} -> ${expected}`);
}

async function click(page, selector) {
  await Promise.all([page.waitForNavigation({ waitUntil: 'load' }), page.click(selector)]);
}

// Loads of the home page, each in a fresh context of a browser that keeps its own default
// encoding (not the profile's Big5 above), so that only the charset the answer names makes
// every one of them read the page, and its captions, as Big5.
async function expectBig5InFreshContexts(home, loads = 60) {
  const browser = await chromium.launch(CHROMIUM);
  try {
    for (let load = 1; load <= loads; ++load) {
      const context = await browser.newContext();
      try {
        const page = await context.newPage();
        await page.goto(home, { waitUntil: 'load' });
        const [charset, title] = await page.evaluate(() => [document.characterSet, document.title]);
        if (charset !== 'Big5' || title !== HOME_TITLE)
          throw new Error(`load ${load} of ${loads} read the home page as ${charset}: "${title}"`);
      } finally {
        await context.close();
      }
    }
  } finally {
    await browser.close();
  }
  console.log(`ok - ${loads} loads of the home page in fresh contexts read it as Big5`);
}

async function run() {
  fs.mkdirSync(shotDir, { recursive: true });
  const site = layOutSite();
  const port = await freePort();
  const server = await startServer(site, port);
  const profile = freshProfile();
  let context;
  try {
    context = await chromium.launchPersistentContext(profile, {
      ...CHROMIUM,
      viewport: { width: 1000, height: 800 },
    });
    const page = context.pages()[0] ?? (await context.newPage());
    const home = `http://127.0.0.1:${port}/`;

    const answer = await page.goto(home, { waitUntil: 'load' });
    if (answer.headers()['content-type'] !== 'text/html; charset=big5')
      throw new Error(`Content-Type is "${answer.headers()['content-type']}"`);
    await expectPage(page, 'MainPage', 'the home page loads');
    // Named Big5, the page shows its Chinese title whatever the profile's default encoding.
    const [charset, title] = await page.evaluate(() => [document.characterSet, document.title]);
    if (charset !== 'Big5' || title !== HOME_TITLE)
      throw new Error(`the home page reads as ${charset} with the title "${title}"`);

    const clicks = [
      ['#MainPage_Adv_Html_Button2', 'ResultPage'],
      ['#ResultPage_AAButton1', 'MainPage'],
      ['#MainPage_Adv_Html_Button1', 'CustDataRegPage'],
      ['#CustDataRegPage_RegButton1', 'MainPage'],
      ['#MainPage_Adv_Html_Button1', 'CustDataRegPage'],
      ['#CustDataRegPage_Adv_Html_Button1', 'EventPage'],
      ['#EventPage_Adv_Html_Button1', 'MainPage'],
      ['#MainPage_Adv_Html_Button1', 'CustDataRegPage'],
      ['#CustDataRegPage_Adv_Html_Button1', 'EventPage'],
      ['#EventPage_Adv_Html_Button2', 'MainPage'],
      ['#MainPage_Adv_Html_Button3', 'MainPage'],
    ];
    for (const [selector, next] of clicks) {
      await click(page, selector);
      await expectPage(page, next, `click ${selector}`);
    }

    // The form's submit posts multipart form data with the upload and no event fields:
    // the file lands in the upload folder and the cached page comes back.
    const uploadName = `browser_upload_${process.pid}.txt`;
    const uploadData = `uploaded by the browser test\r\nsecond line ${BIG5_HOME}\r\n`;
    const saved = path.join(uploadDir, uploadName);
    fs.rmSync(saved, { force: true });
    const localFile = path.join(site.dir, uploadName);
    fs.writeFileSync(localFile, uploadData);
    await page.setInputFiles('#MainPage_Adv_Html_FileUpLoad1', localFile);
    await page.fill('#MainPage_Adv_Html_TextArea1', 'first line\nsecond line');
    await click(page, 'input[type="submit"]');
    await expectPage(page, 'MainPage', 'submit the form with an upload');
    const got = fs.existsSync(saved) ? fs.readFileSync(saved, 'utf8') : null;
    fs.rmSync(saved, { force: true });
    if (got !== uploadData) throw new Error(`the upload holds ${JSON.stringify(got)}`);
    console.log('ok - the upload is saved whole in the upload folder');

    await expectBig5InFreshContexts(home);
  } finally {
    if (context) await context.close();
    server.kill('SIGTERM');
    await waitFor(async () => server.exitCode !== null || server.signalCode !== null,
      'the server to stop', 30000).catch(() => server.kill('SIGKILL'));
    fs.rmSync(site.dir, { recursive: true, force: true });
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

run().then(() => process.exit(0), (error) => {
  console.error(`not ok - ${error.stack ?? error}`);
  process.exit(1);
});

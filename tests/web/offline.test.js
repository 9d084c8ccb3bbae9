// The page as an installed web app, in Debian's Chromium through puppeteer-core: its manifest and
// icons make it installable, and its service worker keeps the site, so that a page visited once
// opens and computes with the network off, and a changed site takes the kept one's place on the
// next visit online. Each test serves a copy of the built site of its own from 127.0.0.1, to a
// browser of its own (a fresh profile), so that it can change the site or stop serving it: the
// network off is the browser offline and the server gone.
//
// Environment: LOTTERY_SITE (the built site), LOTTERY_STUDY (the native lotteryStudy),
// LOTTERY_ARTIFACTS (where the screenshots go), CHROMIUM (default /usr/bin/chromium).
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const puppeteer = require('puppeteer-core');

const site = process.env.LOTTERY_SITE;
const study = process.env.LOTTERY_STUDY;
const artifacts = process.env.LOTTERY_ARTIFACTS || fs.mkdtempSync(path.join(os.tmpdir(), 'web-'));
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';
const stamp = path.join(__dirname, '../../scripts/stamp_web_site.sh');
const waitLimit = 120000;

const types = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript; charset=utf-8',
    '.css': 'text/css; charset=utf-8',
    '.wasm': 'application/wasm',
    '.webmanifest': 'application/manifest+json',
    '.svg': 'image/svg+xml',
    '.png': 'image/png',
};

// A copy of the site served from 127.0.0.1 until stop(), which also drops its open connections.
async function serveCopy(t) {
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'site-'));
    fs.cpSync(site, folder, { recursive: true });
    const server = http.createServer((request, response) => {
        const name = new URL(request.url, 'http://x').pathname.replace(/^\/+/, '') || 'index.html';
        const file = path.join(folder, path.normalize(name));
        if (!file.startsWith(folder) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
            response.writeHead(404).end();
            return;
        }
        response.writeHead(200, {
            'Content-Type': types[path.extname(file)] || 'application/octet-stream',
        });
        fs.createReadStream(file).pipe(response);
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    const served = {
        folder,
        origin: `http://127.0.0.1:${server.address().port}`,
        stop() {
            server.close();
            server.closeAllConnections();
        },
    };
    t.after(() => {
        served.stop();
        fs.rmSync(folder, { recursive: true, force: true });
    });
    return served;
}

async function launch(t) {
    const userData = fs.mkdtempSync(path.join(os.tmpdir(), 'chromium-'));
    const browser = await puppeteer.launch({
        executablePath: chromium,
        headless: true,
        protocolTimeout: waitLimit + 60000,
        args: [
            '--no-sandbox',
            '--disable-gpu',
            '--disable-background-networking',
            '--disable-component-update',
            '--disable-sync',
            '--no-first-run',
            `--user-data-dir=${userData}`,
        ],
    });
    t.after(async () => {
        await browser.close();
        fs.rmSync(userData, { recursive: true, force: true });
    });
    return browser;
}

// A page that records every console error and uncaught exception: offline, a file that the
// service worker did not keep is one.
async function openPage(browser) {
    const page = await browser.newPage();
    page.errors = [];
    page.on('console', (message) => {
        if (message.type() === 'error') page.errors.push(message.text());
    });
    page.on('pageerror', (error) => page.errors.push(String(error)));
    await page.setViewport({ width: 1280, height: 900 });
    return page;
}

// The answer's JSON, once the answer for the address is shown.
async function answerJson(page) {
    await page.waitForSelector('#answer:not([hidden])', { timeout: waitLimit });
    await page.waitForSelector('#download-json[href]', { timeout: waitLimit });
    return page.$eval('#download-json', (link) => fetch(link.href).then((r) => r.text()));
}

// The site's version as its service worker states it, and the caches the page's origin holds.
function siteVersion(folder) {
    const worker = fs.readFileSync(path.join(folder, 'service_worker.js'), 'utf8');
    return /^const siteVersion = '([0-9a-f]+)';$/m.exec(worker)[1];
}
function cacheNames(page) {
    return page.evaluate(() => caches.keys());
}

// Until the service worker has kept the site: it is active once every file is in its cache.
function kept(page) {
    return page.evaluate(() => navigator.serviceWorker.ready.then(() => true));
}

function lotteryStudy(...args) {
    return execFileSync(study, args, { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
}

test('a page visited once is installable, and opens and computes with the network off', async (t) => {
    const served = await serveCopy(t);
    const browser = await launch(t);
    const page = await openPage(browser);
    await page.goto(`${served.origin}/index.html?tickets=100`);
    const online = await answerJson(page);
    assert.ok(await kept(page));
    const session = await page.createCDPSession();
    const { installabilityErrors } = await session.send('Page.getInstallabilityErrors');
    assert.deepEqual(installabilityErrors, [], 'the manifest, its icons and the worker');
    assert.deepEqual(await cacheNames(page), [`lottery-study / ${siteVersion(served.folder)}`]);

    await page.setOfflineMode(true);
    served.stop();
    await page.reload();
    assert.equal(await answerJson(page), online, 'the same answer, computed offline');
    // Other settings, in the address as a link gives them: a new law, computed offline.
    await page.goto(`${served.origin}/index.html?game=powerball&tickets=7`);
    const offline = await answerJson(page);
    assert.equal(
        offline,
        lotteryStudy('--game', 'powerball', '--tickets', '7', '--runs', '0', '--json', '-'),
    );
    await page.screenshot({ path: path.join(artifacts, 'offline-answer.png'), fullPage: false });
    assert.deepEqual(page.errors, [], 'no console errors: every file came from the kept site');
});

test('a changed site replaces the kept one on the next visit online', async (t) => {
    const served = await serveCopy(t);
    const browser = await launch(t);
    const page = await openPage(browser);
    await page.goto(`${served.origin}/index.html?tickets=100`);
    await answerJson(page);
    assert.ok(await kept(page));
    const before = siteVersion(served.folder);

    // A new version of the site: one file changed, and the worker stamped again as a build does.
    const index = path.join(served.folder, 'index.html');
    fs.writeFileSync(
        index,
        fs
            .readFileSync(index, 'utf8')
            .replace('<head>', '<head>\n    <meta name="site-build" content="changed" />'),
    );
    execFileSync(stamp, [served.folder], { stdio: 'ignore' });
    const after = siteVersion(served.folder);
    assert.notEqual(after, before);

    const changed = () => page.$('meta[name="site-build"]');
    await page.goto(`${served.origin}/index.html?tickets=100`);
    assert.ok(await changed(), 'online, the page is the server’s');
    await answerJson(page);
    // The new worker keeps the new site whole, then deletes the old one's cache.
    await page.waitForFunction(
        async (wanted) => (await caches.keys()).join() === wanted,
        { timeout: waitLimit, polling: 100 },
        `lottery-study / ${after}`,
    );

    await page.setOfflineMode(true);
    served.stop();
    await page.reload();
    assert.ok(await changed(), 'offline, the kept page is the new one');
    const offline = await answerJson(page);
    assert.equal(offline, lotteryStudy('--tickets', '100', '--runs', '0', '--json', '-'));
    assert.deepEqual(page.errors, []);
});

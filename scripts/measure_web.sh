#!/usr/bin/env bash
# Measures the web page in headless Chromium on this machine, beside the native lotteryStudy:
#   - the time from navigation to the odds and to the first answer, as the page opens (a Powerball
#     ticket in each of 52 draws; median of 5 first visits);
#   - the exact law of a million tickets (from asking to the answer shown);
#   - the page's response to typing while that law is computed (keydown to the next frame);
#   - the simulation's speed in the page (one worker: one thread);
#   - the peak memory of the page's renderer for a million tickets (the answer alone, and with the
#     budgets' curve after it), as resident memory and as its proportional share (PSS); and the
#     curve beside 6000 tickets on the workers that a device of 2, 4 and 8 GB gets.
# Not a test: figures for docs/web.md. Needs the site (scripts/build_web.sh), the native build
# (build/lotteryStudy) and the browser tests' packages (scripts/setup.sh --web).
#
# Usage: scripts/measure_web.sh [--runs N] [--site DIR]
#   --runs N    runs of 6000 tickets simulated (default 200000)
#   --site DIR  the site to measure (default build-web/site): another build of it, to compare
set -euo pipefail
cd "$(dirname "$0")/.."

runs=200000
site=build-web/site
while [[ $# -gt 0 ]]; do
    case "$1" in
    --runs) runs="$2"; shift ;;
    --site) site="$2"; shift ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
    esac
    shift
done
[[ -f "$site/index.html" ]] || { echo "build the site first: scripts/build_web.sh" >&2; exit 1; }
[[ -x build/lotteryStudy ]] || { echo "build lotteryStudy first: scripts/test.sh" >&2; exit 1; }
[[ -d tests/web/node_modules/puppeteer-core ]] || { echo "run scripts/setup.sh --web" >&2; exit 1; }

echo "Native lotteryStudy (one thread):"
for tickets in 6000 1000000; do
    /usr/bin/time -f "  --tickets $tickets --runs 0: %e s, %M KB at most" \
        build/lotteryStudy --tickets "$tickets" --runs 0 --threads 1 >/dev/null
done
/usr/bin/time -f "  --runs 0 --budgets (every core): %e s, %M KB at most" \
    build/lotteryStudy --runs 0 --budgets >/dev/null
/usr/bin/time -f "  --runs 0 --budgets --threads 1: %e s, %M KB at most" \
    build/lotteryStudy --runs 0 --budgets --threads 1 >/dev/null
for kernel in portable ""; do
    echo -n "  --runs $runs --threads 1 ${kernel:+(LOTTERY_KERNEL=$kernel)}: "
    LOTTERY_KERNEL="$kernel" build/lotteryStudy --runs "$runs" --seed 1 --threads 1 2>&1 >/dev/null |
        sed -n "s/.* s, \(.* tickets a second\) on.*/\1/p"
done

# The engine alone, the same WebAssembly module under node, by the processor time it takes (which
# a busy machine inflates less than the wall clock), beside the native process's.
echo "The engine's law of 1000000 tickets, and the budgets' curve's laws one after another, processor time:"
/usr/bin/time -f "%U %S" -o /tmp/lottery-law.time \
    build/lotteryStudy --tickets 1000000 --runs 0 --threads 1 >/dev/null
awk '{ printf "  native lotteryStudy --threads 1: %.2f s\n", $1 + $2 }' /tmp/lottery-law.time
if [[ -x build/bench/law_bench ]]; then
    build/bench/law_bench --benchmark_filter=BM_budgetCurve --benchmark_repetitions=3 \
        --benchmark_report_aggregates_only=true 2>/dev/null |
        awk '/_median/ { printf "  native, the curve'"'"'s laws (law_bench BM_budgetCurve, median of 3): %.2f s\n", $2 / 1000 }'
fi
NODE_PATH=/usr/share/nodejs SITE="$site" node --no-experimental-fetch - <<'EOF'
'use strict';
const path = require('node:path');
const site = path.resolve(process.env.SITE);
require(path.join(site, 'lottery_engine.js'))({ locateFile: (file) => path.join(site, file) }).then((engine) => {
    engine.selectGame('builtin', '', {});
    const before = process.cpuUsage();
    const answer = JSON.parse(engine.exactAnswer(1000000, undefined));
    const used = process.cpuUsage(before);
    if (answer.error) throw new Error(answer.error);
    console.log(`  WebAssembly under node ${process.version}: ${((used.user + used.system) / 1e6).toFixed(2)} s, a heap of ${(engine.HEAP8.length / 1048576).toFixed(0)} MB`);
    const curveStart = process.cpuUsage();
    for (const tickets of JSON.parse(engine.budgetGrid())) {
        const point = JSON.parse(engine.budgetPoint(tickets));
        if (point.error) throw new Error(point.error);
    }
    const curve = process.cpuUsage(curveStart);
    console.log(`  the curve's laws in WebAssembly under node: ${((curve.user + curve.system) / 1e6).toFixed(2)} s`);
});
EOF

echo "The page in headless Chromium $(/usr/bin/chromium --version 2>/dev/null | grep -o '[0-9.]*' | head -1):"
NODE_PATH=tests/web/node_modules SITE="$site" RUNS="$runs" node - <<'EOF'
'use strict';
const puppeteer = require('puppeteer-core');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');

const site = process.env.SITE;
const runs = Number(process.env.RUNS);
const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm' };
const median = (values) => values.slice().sort((a, b) => a - b)[Math.floor(values.length / 2)];

// The browser's renderer processes: the page and its workers run in their page's renderer.
// Renderers descend from the browser through its zygote; the page's is the largest (the others
// hold blank tabs).
function renderers(browserPid) {
    const table = execFileSync('ps', ['-eo', 'pid=,ppid='], { encoding: 'utf8' })
        .trim().split('\n').map((line) => line.trim().split(/\s+/).map(Number));
    const descendants = new Set([browserPid]);
    for (let grown = true; grown;) {
        grown = false;
        for (const [pid, parent] of table)
            if (descendants.has(parent) && !descendants.has(pid)) {
                descendants.add(pid);
                grown = true;
            }
    }
    return [...descendants].filter((pid) => {
        try {
            return fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('--type=renderer');
        } catch {
            return false; // a process that ended meanwhile
        }
    });
}

// The largest of a figure in MB read from each renderer's /proc file (0 for one that ended).
function largestOf(browserPid, file, pattern) {
    let largest = 0;
    for (const pid of renderers(browserPid)) {
        try {
            const text = fs.readFileSync(`/proc/${pid}/${file}`, 'utf8');
            largest = Math.max(largest, Number(pattern.exec(text)[1]) / 1024);
        } catch {
            // a process that ended meanwhile
        }
    }
    return largest;
}

// The peak resident memory of the page's renderer process, in MB.
function pagePeakMegabytes(browserPid) {
    return largestOf(browserPid, 'status', /VmHWM:\s+(\d+)/);
}

// The page's renderer's proportional share of memory (PSS: its own pages, and its share of those
// it shares with the browser's other processes, such as Chromium's code), sampled every 50 ms,
// at its largest: what the page costs the device, beside the native process's peak.
function pssSampler(browserPid) {
    let largest = 0;
    const sample = () => {
        largest = Math.max(largest, largestOf(browserPid, 'smaps_rollup', /\nPss:\s+(\d+)/));
    };
    const timer = setInterval(sample, 50);
    return { stop: () => { clearInterval(timer); sample(); return largest; } };
}

async function withBrowser(work) {
    const userData = fs.mkdtempSync(path.join(os.tmpdir(), 'chromium-'));
    const browser = await puppeteer.launch({
        executablePath: '/usr/bin/chromium', headless: true,
        args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
            '--disable-sync', '--no-first-run', `--user-data-dir=${userData}`],
    });
    try {
        return await work(browser);
    } finally {
        await browser.close();
        fs.rmSync(userData, { recursive: true, force: true });
    }
}

async function main() {
    const server = http.createServer((request, response) => {
        const file = path.join(site, new URL(request.url, 'http://x').pathname.slice(1) || 'index.html');
        if (!fs.existsSync(file)) { response.writeHead(404).end(); return; }
        response.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
        fs.createReadStream(file).pipe(response);
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    const origin = `http://127.0.0.1:${server.address().port}/index.html`;
    const mark = (page, name) => page.evaluate((n) => performance.getEntriesByName(n)[0].startTime, name);
    const wait = { timeout: 600000 };

    // The page as it opens: a Powerball ticket in each of 52 draws. The odds need no law, and are
    // shown as soon as the game is known; the answer follows with the law.
    const firstOdds = [];
    const firstAnswers = [];
    for (let i = 0; i < 5; ++i)
        await withBrowser(async (browser) => {
            const page = await browser.newPage();
            await page.goto(origin);
            await page.waitForFunction(() => performance.getEntriesByName('lottery:answer').length > 0, wait);
            firstOdds.push(await mark(page, 'lottery:odds'));
            firstAnswers.push(await mark(page, 'lottery:answer'));
        });
    const list = (values) => values.map((x) => x.toFixed(0)).join(', ');
    console.log(`  navigation to the odds, as the page opens, a first visit (a fresh browser profile): ${median(firstOdds).toFixed(0)} ms median (${list(firstOdds)})`);
    console.log(`  navigation to the first answer, the same: ${median(firstAnswers).toFixed(0)} ms median (${list(firstAnswers)})`);
    // A visit again: the browser has the engine's compiled code in its caches.
    const again = await withBrowser(async (browser) => {
        const times = [];
        const page = await browser.newPage();
        for (let i = 0; i < 6; ++i) {
            await page.goto(origin);
            await page.waitForFunction(() => performance.getEntriesByName('lottery:answer').length > 0, wait);
            if (i > 0) times.push(await mark(page, 'lottery:answer'));
        }
        return times;
    });
    console.log(`  the same, visited again: ${median(again).toFixed(0)} ms median (${again.map((x) => x.toFixed(0)).join(', ')})`);

    await withBrowser(async (browser) => {
        const page = await browser.newPage();
        const pss = pssSampler(browser.process().pid);
        await page.goto(`${origin}?tickets=1000000`);
        await page.waitForFunction(() => performance.getEntriesByName('lottery:answer-asked').length > 0, wait);
        // Typing while the law is computed: keydown to the frame after it, for each key.
        await page.evaluate(() => {
            window.inputDelays = [];
            document.addEventListener('keydown', (event) => {
                const start = event.timeStamp;
                requestAnimationFrame(() => setTimeout(() => window.inputDelays.push(performance.now() - start), 0));
            }, true);
        });
        await page.focus('#runs');
        for (let i = 0; i < 20; ++i) {
            await page.keyboard.type(String(i % 10));
            await new Promise((resolve) => setTimeout(resolve, 150));
        }
        await page.waitForFunction(() => performance.getEntriesByName('lottery:answer').length > 0, wait);
        const law = (await mark(page, 'lottery:answer')) - (await mark(page, 'lottery:answer-asked'));
        const delays = await page.evaluate(() => window.inputDelays);
        console.log(`    (each key's delay in ms: ${delays.map((d) => d.toFixed(0)).join(' ')})`);
        console.log(`  the exact law of 1000000 tickets: ${(law / 1000).toFixed(2)} s from asking to the answer shown`);
        console.log(`  typing while it computes: keydown to the next frame ${median(delays).toFixed(0)} ms median, ${Math.max(...delays).toFixed(0)} ms at most (${delays.length} keys)`);
        await page.waitForFunction(() => performance.getEntriesByName('lottery:budgets').length > 0, wait);
        console.log(`  peak memory of the page's renderer, 1000000 tickets: ${pagePeakMegabytes(browser.process().pid).toFixed(0)} MB once the budgets' curve (its own workers, ended when done) is drawn; by PSS, ${pss.stop().toFixed(0)} MB at most`);
    });
    // The law alone: the peak read as soon as the answer is shown, before the curve's workers
    // (started then) have loaded the engine.
    await withBrowser(async (browser) => {
        const page = await browser.newPage();
        const pss = pssSampler(browser.process().pid);
        await page.goto(`${origin}?tickets=1000000`);
        await page.waitForFunction(() => performance.getEntriesByName('lottery:answer').length > 0, { ...wait, polling: 5 });
        const peak = pagePeakMegabytes(browser.process().pid);
        console.log(`    and ${peak.toFixed(0)} MB with the answer alone (${pss.stop().toFixed(0)} MB by PSS)`);
    });
    // The curve beside a small answer, on fewer workers as a device with less memory draws it.
    for (const memory of [2, 4, 8])
        await withBrowser(async (browser) => {
            const page = await browser.newPage();
            const sampler = pssSampler(browser.process().pid);
            await page.evaluateOnNewDocument((gigabytes) => {
                Object.defineProperty(navigator, 'deviceMemory', { get: () => gigabytes });
            }, memory);
            await page.goto(`${origin}?tickets=6000`);
            await page.waitForFunction(() => performance.getEntriesByName('lottery:budgets').length > 0, wait);
            const curve = (await mark(page, 'lottery:budgets')) - (await mark(page, 'lottery:answer'));
            const used = await page.evaluate(() => Math.min(4, navigator.hardwareConcurrency, Math.floor(navigator.deviceMemory / 2)));
            console.log(`  6000 tickets and the curve, as a device of ${memory} GB draws it (${used} ${used === 1 ? "worker" : "workers"}): the curve in ${(curve / 1000).toFixed(1)} s, ${sampler.stop().toFixed(0)} MB PSS at most`);
        });

    // The simulation alone, once the budgets' curve is drawn; then from a link, beside the curve's
    // worker, which takes the other core.
    await withBrowser(async (browser) => {
        const page = await browser.newPage();
        await page.goto(`${origin}?tickets=6000`);
        await page.waitForFunction(() => performance.getEntriesByName('lottery:budgets').length > 0, wait);
        const curve = (await mark(page, 'lottery:budgets')) - (await mark(page, 'lottery:answer'));
        const points = await page.evaluate(() => window.lotteryPage.budgets.length);
        const cores = await page.evaluate(() => navigator.hardwareConcurrency);
        console.log(`  the budgets' curve, ${points} points (navigator.hardwareConcurrency ${cores}): ${(curve / 1000).toFixed(2)} s from the answer to the curve drawn`);
        await page.$eval('#runs', (input, value) => { input.value = value; }, String(runs));
        await page.$eval('#sim-seed', (input) => { input.value = '1'; });
        await page.click('#simulate');
        await page.waitForFunction(() => performance.getEntriesByName('lottery:simulation').length > 0, wait);
        const s = await page.evaluate(() => window.lotteryPage.simulation);
        console.log(`  simulation in the page: ${s.report.simulation.completed} runs of 6000 tickets in ${s.seconds.toFixed(2)} s, ${(s.report.simulation.completed * 6000 / s.seconds / 1e6).toFixed(0)} million tickets per second on one thread`);
        await page.goto(`${origin}?tickets=6000&runs=${runs}&seed=1`);
        await page.waitForFunction(() => performance.getEntriesByName('lottery:simulation').length > 0, wait);
        const beside = await page.evaluate(() => window.lotteryPage.simulation);
        console.log(`    and ${(beside.report.simulation.completed * 6000 / beside.seconds / 1e6).toFixed(0)} million from a link, while the budgets' curve is computed beside it`);
    });
    server.close();
}

main().catch((error) => {
    console.error(error);
    process.exit(1);
});
EOF

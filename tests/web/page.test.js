// The built site in the real browser: Debian's Chromium, headless, driven by puppeteer-core,
// against the site served from 127.0.0.1 by a small static server started here. What the page
// offers is held against what the native lotteryStudy writes for the same settings, byte for byte,
// and every JSON it makes against the report's schema (docs/report.schema.json), with ajv.
//
// Environment: LOTTERY_SITE (the built site), LOTTERY_STUDY (the native lotteryStudy),
// LOTTERY_ARTIFACTS (where the screenshots go), CHROMIUM (default /usr/bin/chromium).
'use strict';

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const puppeteer = require('puppeteer-core');
const Ajv2020 = require('ajv/dist/2020');

const site = process.env.LOTTERY_SITE;
const study = process.env.LOTTERY_STUDY;
const artifacts = process.env.LOTTERY_ARTIFACTS || fs.mkdtempSync(path.join(os.tmpdir(), 'web-'));
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';
const waitLimit = 300000; // a million tickets' law on a slow, shared machine

const schema = JSON.parse(
    fs.readFileSync(path.join(__dirname, '../../docs/report.schema.json'), 'utf8'),
);
const ajv = new Ajv2020({ allErrors: true, allowUnionTypes: true });
ajv.addSchema(schema);
const validators = {
    report: ajv.getSchema(schema.$id),
    budget: ajv.getSchema(`${schema.$id}#/$defs/budget`),
};

// Whether `json` (an object, or JSON text) is a valid report, or with `kind` 'budget' an entry
// of the report's budgets.
function assertValid(json, kind = 'report') {
    const value = typeof json === 'string' ? JSON.parse(json) : json;
    const validate = validators[kind];
    assert.ok(validate(value), `${kind} against the schema: ${ajv.errorsText(validate.errors)}`);
}

const types = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript; charset=utf-8',
    '.css': 'text/css; charset=utf-8',
    '.wasm': 'application/wasm',
    '.webmanifest': 'application/manifest+json',
    '.svg': 'image/svg+xml',
    '.png': 'image/png',
};

let server, origin, browser, userData;
const openPages = new Set();

before(async () => {
    server = http.createServer((request, response) => {
        let name =
            decodeURIComponent(new URL(request.url, 'http://x').pathname).replace(/^\/+/, '') ||
            'index.html';
        // The site under altered/NAME/ is the same, but for its worker's replies (openAltered).
        const altered = /^altered\/([^/]+)\/(.*)$/.exec(name);
        if (altered) {
            name = altered[2];
            if (name === 'worker.js') {
                response.writeHead(200, { 'Content-Type': types['.js'] });
                response.end(alteredWorker(alterations.get(altered[1])));
                return;
            }
        }
        const file = path.join(site, path.normalize(name));
        if (
            !file.startsWith(path.resolve(site)) ||
            !fs.existsSync(file) ||
            fs.statSync(file).isDirectory()
        ) {
            response.writeHead(404).end();
            return;
        }
        response.writeHead(200, {
            'Content-Type': types[path.extname(file)] || 'application/octet-stream',
        });
        fs.createReadStream(file).pipe(response);
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    origin = `http://127.0.0.1:${server.address().port}`;
    userData = fs.mkdtempSync(path.join(os.tmpdir(), 'chromium-'));
    browser = await puppeteer.launch({
        executablePath: chromium,
        headless: true,
        // A wait may last waitLimit: the browser's calls must outlast it (180 s by default).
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
});

after(async () => {
    if (browser) await browser.close();
    if (server) server.close();
    if (userData) fs.rmSync(userData, { recursive: true, force: true });
});

// A page that records every console error and uncaught exception, for the test to check.
async function openPage(query, options = {}) {
    // A test that failed left its page open, with its workers computing: close it.
    for (const open of openPages) await open.close();
    openPages.clear();
    const page = await browser.newPage();
    openPages.add(page);
    page.errors = [];
    page.on('console', (message) => {
        if (message.type() === 'error') page.errors.push(message.text());
    });
    page.on('pageerror', (error) => page.errors.push(String(error)));
    await page.setViewport(options.viewport || { width: 1280, height: 900 });
    if (options.languages)
        await page.evaluateOnNewDocument((languages) => {
            Object.defineProperty(navigator, 'languages', { get: () => languages });
        }, options.languages);
    if (!options.holdNavigation) await page.goto(`${origin}/index.html${query}`);
    return page;
}

async function closePage(page) {
    assert.deepEqual(page.errors, [], 'no console errors');
    openPages.delete(page);
    await page.close();
}

function lotteryStudy(...args) {
    return execFileSync(study, args, {
        encoding: 'utf8',
        maxBuffer: 1 << 28,
        stdio: ['ignore', 'pipe', 'ignore'],
    });
}

// The text behind a download link, once the link is live.
async function download(page, id) {
    await page.waitForSelector(`#${id}[href]`, { timeout: waitLimit });
    return page.$eval(`#${id}`, (link) => fetch(link.href).then((r) => r.text()));
}

// Presses a button from the keyboard: the budgets' curve, drawn point by point above the lower
// buttons, would move them under a mouse click.
async function press(page, selector) {
    await page.focus(selector);
    await page.keyboard.press('Enter');
}

async function waitForAnswer(page) {
    await page.waitForSelector('#answer:not([hidden])', { timeout: waitLimit });
}

test('the JSON the page offers is lotteryStudy --json for the same tickets and game', async (t) => {
    const cases = [
        { query: '?tickets=1', args: ['--tickets', '1'] },
        { query: '?tickets=100', args: ['--tickets', '100'] },
        { query: '?tickets=6000', args: ['--tickets', '6000'] },
        // The page opens on a Powerball ticket a week for a year.
        { query: '', args: ['--game', 'powerball', '--tickets', '1', '--draws', '52'] },
        {
            query: '?game=powerball&tickets=2&draws=3&jackpot=500_000_000&cash=0.5&tax=24%25&tax-free=5000&sold=10000000',
            args: [
                '--game',
                'powerball',
                '--tickets',
                '2',
                '--draws',
                '3',
                '--jackpot',
                '500_000_000',
                '--cash',
                '0.5',
                '--tax',
                '24%',
                '--tax-free',
                '5000',
                '--sold',
                '10000000',
            ],
        },
        { query: '?tickets=100000', args: ['--tickets', '100000'] },
        { query: '?game=powerball&tickets=100', args: ['--game', 'powerball', '--tickets', '100'] },
        // Money a draw and years, as the options take them.
        {
            query: '?game=powerball&budget=10.50&years=2.5',
            args: ['--game', 'powerball', '--budget', '10.50', '--years', '2.5'],
        },
        // Entries of the player's own: a system shared by a syndicate, and lines, one twice.
        {
            query: '?game=lotto6aus49&system=10&share=7',
            args: ['--game', 'lotto6aus49', '--system', '10', '--share', '7'],
        },
        {
            query: '?game=powerball&draws=3&lines=1 2 3 4 5 %2B 6;7 8 9 10 11 %2B 6;1 2 3 4 5 %2B 6',
            args: [
                '--game',
                'powerball',
                '--draws',
                '3',
                '--line',
                '1 2 3 4 5 + 6',
                '--line',
                '7 8 9 10 11 + 6',
                '--line',
                '1 2 3 4 5 + 6',
            ],
        },
        // Playing every draw along the jackpot's cycle, with one draw at each of its jackpots.
        {
            query: '?game=powerball&tickets=10&draws=52&cycle=yes',
            args: [
                '--game',
                'powerball',
                '--tickets',
                '10',
                '--draws',
                '52',
                '--cycle',
                '--jackpots',
            ],
        },
        // A game's name in any case, as lotteryStudy takes it; amounts to the cent.
        { query: '?game=Powerball&tickets=5', args: ['--game', 'powerball', '--tickets', '5'] },
        {
            query: '?game=lotto6aus49&tickets=10&tax=26.375%25&tax-free=1000.50',
            args: [
                '--game',
                'lotto6aus49',
                '--tickets',
                '10',
                '--tax',
                '26.375%',
                '--tax-free',
                '1000.50',
            ],
        },
    ];
    for (const { query, args } of cases)
        await t.test(query || 'default', async () => {
            const page = await openPage(query);
            const json = await download(page, 'download-json');
            assertValid(json);
            assert.equal(json, lotteryStudy(...args, '--runs', '0', '--json', '-'));
            const label = await page.$eval('#download-json', (link) => link.textContent);
            assert.match(label, /JSON/);
            await closePage(page);
        });
});

test('playing every draw shows one draw at each jackpot of the cycle, drawn and in a table', async () => {
    const page = await openPage('?game=powerball&tickets=10&draws=52&cycle=yes');
    await waitForAnswer(page);
    assert.equal(await page.$eval('#term-cycle', (box) => box.checked), true);
    const shown = await page.$eval('#jackpots', (section) => ({
        hidden: section.hidden,
        rows: section.querySelectorAll('#jackpots-table tbody tr').length,
        chart: section.querySelectorAll('#jackpots-chart svg').length,
        words: section.querySelector('#jackpots-words').textContent,
    }));
    const report = JSON.parse(
        lotteryStudy(
            '--game',
            'powerball',
            '--tickets',
            '10',
            '--jackpots',
            '--runs',
            '0',
            '--json',
            '-',
        ),
    );
    assert.equal(shown.hidden, false);
    assert.equal(shown.rows, report.exact.jackpots.length);
    assert.equal(shown.chart, 1);
    assert.match(shown.words, /highest at a jackpot of 10,000,000,000/);
    // A game whose file says nothing of how its jackpot moves has no cycle to play.
    await page.select('#game', 'lotto649');
    assert.equal(await page.$eval('#term-cycle', (box) => box.disabled), true);
    await closePage(page);
});

test("a seeded simulation from the address gives lotteryStudy's JSON, SVG and CSV", async () => {
    const page = await openPage('?tickets=100&runs=20000&seed=42');
    await page.waitForSelector('#simulation:not([hidden])', { timeout: waitLimit });
    const settings = ['--tickets', '100', '--runs', '20000', '--seed', '42'];
    const json = await download(page, 'download-json');
    assertValid(json);
    assert.equal(json, lotteryStudy(...settings, '--json', '-'));
    assert.equal(await download(page, 'download-svg'), lotteryStudy(...settings, '--svg', '-'));
    await press(page, '#make-csv');
    await page.waitForSelector('#download-csv:not([hidden])', { timeout: waitLimit });
    assert.equal(await download(page, 'download-csv'), lotteryStudy(...settings, '--csv', '-'));
    const fit = await page.$eval('#simulation-fit', (list) => list.textContent);
    assert.match(
        fit,
        /Chi-square of the returns against the exact law: [\d.]+ with \d+ degrees of freedom/,
    );
    assert.match(page.url(), /tickets=100&runs=20000&seed=42/);
    await closePage(page);
});

// A game whose table allows a single winner of three hits: nearly every run of 6000 is refused.
const slowLawGame = `name = "Six of seven"
ticket_price = 50
[main]
numbers = 7
pick = 6
[[tiers]]
name = "Six"
main = 6
prize = 20225
[[tiers]]
name = "Five"
main = 5
prize = 964
`;

const tightGame = `name = "A table that refuses"
ticket_price = 50
[main]
numbers = 49
pick = 6
[[tiers]]
name = "Six"
main = 6
prize = 1000000
[[tiers]]
name = "Three"
main = 3
prize = 100
max_winners = 1
`;

test("one run of the simulator is the engine's run for its seed, as printed", async (t) => {
    const page = await openPage('?tickets=6000');
    await waitForAnswer(page);
    for (const seed of ['42', '18446744073709551615'])
        await t.test(`seed ${seed}`, async () => {
            await page.$eval(
                '#run-seed',
                (input, value) => {
                    input.value = value;
                },
                seed,
            );
            await press(page, '#play');
            await page.waitForFunction(
                (s) =>
                    document
                        .querySelector('#run-output')
                        .textContent.startsWith(`Run of seed ${s}\n`),
                {},
                seed,
            );
            const output = await page.$eval('#run-output', (pre) => pre.textContent.split('\n'));
            // Run 1 of the CSV is the seed's first run.
            const row = lotteryStudy(
                '--tickets',
                '6000',
                '--runs',
                '1',
                '--seed',
                seed,
                '--csv',
                '-',
            )
                .trim()
                .split('\n')[1]
                .split(',')
                .map(Number);
            const tiers = row.slice(2, 10);
            const names = ['頭獎', '貳獎', '參獎', '肆獎', '伍獎', '陸獎', '柒獎', '普獎'];
            const accepted = row[10] === 1;
            if (accepted) {
                assert.ok(
                    output.includes(names.map((name, i) => `${name}:${tiers[i]}`).join(',')),
                    output.join('\n'),
                );
                const roi = ((row[11] / 300000) * 100).toFixed(2);
                assert.ok(
                    output.includes(
                        `Total returns = ${row[11]} (out of 300000 investments) ROI=${roi}%`,
                    ),
                    output.join('\n'),
                );
            } else {
                assert.ok(
                    output.includes(
                        'The fixed prize table cannot be used with this set of random data.',
                    ),
                );
            }
            assert.match(output[1], /^Winning numbers: (\d+ ){5}\d+; special: \d+$/);
        });
    await t.test('a refused run', async () => {
        await page.select('#game', 'custom');
        await page.$eval(
            '#game-text',
            (area, text) => {
                area.value = text;
            },
            tightGame,
        );
        await press(page, '#use-game');
        await waitForAnswer(page);
        await page.$eval('#run-seed', (input) => {
            input.value = '7';
        });
        await press(page, '#play');
        await page.waitForFunction(() =>
            document.querySelector('#run-output').textContent.startsWith('Run of seed 7\n'),
        );
        const output = await page.$eval('#run-output', (pre) => pre.textContent);
        assert.match(
            output,
            /\nThe fixed prize table cannot be used with this set of random data\.$/,
        );
    });
    await t.test('the tickets asked for, in every draw', async () => {
        await page.select('#game', 'powerball');
        await page.$eval('#tickets', (input) => {
            input.value = '3';
        });
        await page.$eval('#draws', (input) => {
            input.value = '10';
        });
        await press(page, '#compute');
        await page.waitForFunction(() => /tickets=3&draws=10/.test(location.search), {
            timeout: waitLimit,
        });
        await waitForAnswer(page);
        await press(page, '#play');
        await page.waitForFunction(() =>
            /\(out of 60 investments\)/.test(document.querySelector('#run-output').textContent),
        );
    });
    await closePage(page);
});

test('bad input gives its message beside the field and computes nothing', async (t) => {
    for (const value of ['0', '1000001', 'abc', '', '12.5'])
        await t.test(`tickets "${value}" from the address`, async () => {
            const page = await openPage(`?tickets=${encodeURIComponent(value)}`);
            await page.waitForFunction(
                () => document.querySelector('#tickets-error').textContent !== '',
            );
            const message = await page.$eval('#tickets-error', (p) => p.textContent);
            assert.match(message, /1 to 1000000/);
            // Give a computation time to show itself, if one had started.
            await new Promise((resolve) => setTimeout(resolve, 1000));
            assert.equal(await page.$eval('#answer', (a) => a.hidden), true);
            assert.equal(await page.$eval('#download-json', (a) => a.hasAttribute('href')), false);
            await closePage(page);
        });
    await t.test('typed over a good answer, then corrected from the keyboard', async () => {
        const page = await openPage('?tickets=100');
        await waitForAnswer(page);
        const before = await download(page, 'download-json');
        await page.focus('#tickets');
        await page.$eval('#tickets', (input) => {
            input.value = '';
        });
        await page.keyboard.type('abc');
        await page.keyboard.press('Enter');
        await page.waitForFunction(
            () => document.querySelector('#tickets-error').textContent !== '',
        );
        assert.equal(
            await page.$eval('#tickets', (input) => input.getAttribute('aria-invalid')),
            'true',
        );
        assert.equal(await download(page, 'download-json'), before);
        await page.$eval('#tickets', (input) => {
            input.value = '';
        });
        await page.keyboard.type('10');
        await page.keyboard.press('Enter');
        await page.waitForFunction(() => /tickets=10$/.test(location.search));
        await page.waitForFunction(
            (old) =>
                fetch(document.querySelector('#download-json').href)
                    .then((r) => r.text())
                    .then((text) => text !== old),
            { timeout: waitLimit },
            before,
        );
        assert.equal(
            await download(page, 'download-json'),
            lotteryStudy('--tickets', '10', '--runs', '0', '--json', '-'),
        );
        assert.equal(await page.$eval('#tickets-error', (p) => p.textContent), '');
        await closePage(page);
    });
    await t.test('a game that no shipped game is called', async () => {
        const page = await openPage('?game=nosuch&tickets=10');
        await waitForAnswer(page);
        assert.match(
            await page.$eval('#game-error', (p) => p.textContent),
            /No shipped game is called “nosuch”/,
        );
        assert.equal(await page.$eval('#game', (select) => select.value), 'builtin');
        await closePage(page);
    });
    await t.test("an entry that is none of the game's, beside its field", async () => {
        for (const [query, field, wanted] of [
            ['?system=5', 'system', /^system: a system takes 6 to 49 numbers/],
            ['?lines=1 2 3 4 5;1 2 3 4 5 6', 'lines', /^lines: row 1: a line holds 6 numbers/],
            ['?system=8&share=0', 'share', /^members: wants a whole number of members/],
        ]) {
            const page = await openPage(query);
            await page.waitForFunction(
                () => document.querySelector('#entry-error').textContent !== '',
            );
            assert.match(await page.$eval('#entry-error', (p) => p.textContent), wanted);
            assert.equal(
                await page.$eval(`#${field}`, (input) => input.getAttribute('aria-invalid')),
                'true',
            );
            assert.equal(await page.$eval('#answer', (a) => a.hidden), true);
            await closePage(page);
        }
    });
    await t.test('a game file the reader refuses', async () => {
        const page = await openPage('');
        await waitForAnswer(page);
        await page.select('#game', 'custom');
        await page.$eval('#game-text', (area) => {
            area.value = 'name = "x"\nticket_price = 0\n';
        });
        await press(page, '#use-game');
        await page.waitForFunction(() => document.querySelector('#game-error').textContent !== '');
        assert.match(await page.$eval('#game-error', (p) => p.textContent), /game\.toml:\d+: /);
        await closePage(page);
    });
    await t.test('runs and seeds out of range', async () => {
        const page = await openPage('');
        await waitForAnswer(page);
        for (const [runs, seed, wanted] of [
            ['0', '1', /runs from 1 to/],
            ['10', '18446744073709551616', /seed is a whole number/],
            ['x', '1', /runs from 1 to/],
        ]) {
            await page.$eval(
                '#runs',
                (input, value) => {
                    input.value = value;
                },
                runs,
            );
            await page.$eval(
                '#sim-seed',
                (input, value) => {
                    input.value = value;
                },
                seed,
            );
            await press(page, '#simulate');
            assert.match(await page.$eval('#runs-error', (p) => p.textContent), wanted);
        }
        assert.equal(await page.$eval('#simulation', (s) => s.hidden), true);
        await closePage(page);
    });
});

test('a long computation shows progress and is cancelled from the keyboard', async (t) => {
    await t.test('the exact law: the focus goes back to Compute', async () => {
        const page = await openPage('?tickets=100');
        await waitForAnswer(page);
        // A game whose law takes seconds where the built-in game's million tickets take a
        // fraction of one: every ticket wins, and its money lies 19261 apart.
        await page.select('#game', 'custom');
        await page.$eval(
            '#game-text',
            (area, text) => {
                area.value = text;
            },
            slowLawGame,
        );
        await press(page, '#use-game');
        // The first answer is whole (its report offered) before the next is asked for.
        await page.waitForFunction(
            async () => {
                const link = document.querySelector('#download-json');
                if (!link.href) return false;
                const json = await fetch(link.href).then((response) => response.text());
                return json.includes('"Six of seven"');
            },
            { timeout: waitLimit, polling: 100 },
        );
        await page.waitForSelector('#answer-progress[hidden]', { timeout: waitLimit });
        await page.$eval('#tickets', (input) => {
            input.value = '100000';
        });
        await page.click('#compute');
        // The answer shown is marked out of date while the new one is computed.
        await page.waitForSelector('#answer.stale', { timeout: waitLimit });
        await page.waitForSelector('#answer-progress:not([hidden])', { timeout: waitLimit });
        // and stays so when its charts are drawn again for a new width meanwhile (as when the
        // budgets' table beside a chart fills in).
        await page.setViewport({ width: 1000, height: 900 });
        await new Promise((resolve) => setTimeout(resolve, 1000));
        assert.equal(await page.$eval('#answer', (a) => a.classList.contains('stale')), true);
        await page.focus('#answer-cancel');
        assert.equal(await page.evaluate(() => document.activeElement.id), 'answer-cancel');
        await page.keyboard.press('Enter');
        assert.match(await page.$eval('#answer-error', (p) => p.textContent), /Cancelled/);
        await page.waitForSelector('#answer-progress[hidden]');
        assert.equal(await page.evaluate(() => document.activeElement.id), 'compute');
        // The answer kept is not the settings' (the address asks for a million tickets): it
        // stays marked out of date, and says why.
        assert.equal(await page.$eval('#answer', (a) => a.classList.contains('stale')), true);
        assert.match(
            await page.$eval('#answer .stale-note', (p) => p.textContent),
            /was cancelled/,
        );
        await page.$eval('#tickets', (input) => {
            input.value = '100';
        });
        await page.keyboard.press('Enter');
        const json = await download(page, 'download-json');
        assertValid(json);
        const gameFile = path.join(artifacts, 'six-of-seven.toml');
        fs.writeFileSync(gameFile, slowLawGame);
        assert.equal(
            json,
            lotteryStudy('--game', gameFile, '--tickets', '100', '--runs', '0', '--json', '-'),
        );
        await closePage(page);
    });
    await t.test('many runs: the focus goes back to Simulate', async () => {
        const page = await openPage('?tickets=6000&runs=1000000&seed=5');
        // The runs are under way, and their progress line is shown (after a moment).
        await page.waitForFunction(
            () =>
                !document.querySelector('#simulation-progress').hidden &&
                / of 1000000 runs/.test(document.querySelector('#simulation-status').textContent),
            { timeout: waitLimit },
        );
        await page.focus('#simulation-cancel');
        assert.equal(await page.evaluate(() => document.activeElement.id), 'simulation-cancel');
        await page.keyboard.press('Enter');
        await page.waitForSelector('#simulation:not([hidden])', { timeout: waitLimit });
        assert.equal(await page.evaluate(() => document.activeElement.id), 'simulate');
        const report = JSON.parse(await download(page, 'download-json'));
        assertValid(report);
        assert.equal(report.simulation.interrupted, true);
        await closePage(page);
    });
});

// The worker's script with its replies altered on the way to the page, as an engine that
// answers `alter(value, data)` would: the page must show what it can, and never throw. `alter`
// runs in the worker, from its source: it sees nothing of this file but `data`, as JSON.
const alterations = new Map();

function alteredWorker({ alter, data }) {
    const original = fs.readFileSync(path.join(site, 'worker.js'), 'utf8');
    return `${original}
const postToPage = self.postMessage;
const alterData = ${JSON.stringify(data)};
self.postMessage = (message) => {
    // A fault in the alteration is the reply, so that the test fails on it rather than waits.
    if (message.type === 'result' && message.value) {
        try {
            message.value = (${alter})(message.value, alterData);
        } catch (failure) {
            message.value = { error: 'the test altered the reply badly: ' + failure };
        }
    }
    postToPage.call(self, message);
};`;
}

async function openAltered(name, query, alter, data = null) {
    alterations.set(name, { alter: alter.toString(), data });
    const page = await openPage('', { holdNavigation: true });
    await page.goto(`${origin}/altered/${name}/index.html${query}`);
    return page;
}

// The expected count of each tier in a run, as lotteryStudy's table of odds gives it (its last
// column), tier by tier.
function expectedInARun(report) {
    const table = report.split('Exact odds of one ticket')[1].split('\n\n')[0];
    const expected = new Map();
    for (const line of table.split('\n')) {
        const row = /^ {0,3}(\d+) .* (\S+)$/.exec(line);
        if (row) expected.set(row[1], row[2]);
    }
    return expected;
}

async function tableRows(page, id) {
    return page.$$eval(`#${id} tbody tr`, (trs) =>
        trs.map((tr) => [...tr.cells].map((cell) => cell.textContent)),
    );
}

test("the answer's figures are lotteryStudy's for the same settings", async (t) => {
    for (const [query, args] of [
        ['?game=powerball&tickets=10&draws=520', ['--game', 'powerball', '--tickets', '10']],
        ['?game=lotto6aus49&tickets=2&draws=2080', ['--game', 'lotto6aus49', '--tickets', '2']],
    ])
        await t.test(`each tier's expected count in a run: ${query}`, async () => {
            const draws = /draws=(\d+)/.exec(query)[1];
            const page = await openPage(query);
            await waitForAnswer(page);
            const expected = expectedInARun(lotteryStudy(...args, '--draws', draws, '--runs', '0'));
            const rows = await tableRows(page, 'tiers-table');
            assert.equal(rows.length, expected.size);
            for (const row of rows) assert.equal(row[5], expected.get(row[0]), `tier ${row[0]}`);
            await closePage(page);
        });
    await t.test('the law in bins of 2.5%, labelled with their decimal', async () => {
        const page = await openPage('?tickets=100');
        await waitForAnswer(page);
        const rows = await tableRows(page, 'law-table');
        const edges = rows.slice(1, -1).map((row) => [parseFloat(row[0]), parseFloat(row[1])]);
        for (const [from, to] of edges) assert.equal(to - from, 2.5, `${from} to ${to}`);
        assert.ok(
            rows.some((row) => row[0] === '12.5%'),
            JSON.stringify(rows),
        );
        await closePage(page);
    });
    await t.test(
        'the pieces of a shared jackpot named by its prizes, not by their ROI',
        async () => {
            const page = await openPage('?game=powerball&tickets=1000&sold=100000000');
            await waitForAnswer(page);
            const labels = (await tableRows(page, 'pieces-table')).map((row) => row[0]);
            assert.ok(labels.includes('1 × Jackpot'), JSON.stringify(labels));
            assert.ok(!labels.some((label) => /^[\d.]+%$/.test(label)), JSON.stringify(labels));
            await closePage(page);
        },
    );
    await t.test('what you spend, in each of a thousand draws', async () => {
        const page = await openPage('?game=powerball&tickets=1&draws=1000');
        await waitForAnswer(page);
        const spend = await page.$eval('#answer-figures', (list) => list.textContent);
        assert.match(spend, /1 ticket in each of 1,000 draws, at 2 USD each/);
        const report = lotteryStudy('--game', 'powerball', '--tickets', '1', '--draws', '1000');
        assert.match(report, /1 ticket in each of 1,000 draws/);
        await closePage(page);
    });
});

test('every game side by side is lotteryStudy --compare for the same settings', async () => {
    const page = await openPage('?game=powerball&budget=10&years=1&tax=24%25');
    await waitForAnswer(page);
    await press(page, '#compare');
    await page.waitForFunction(() => window.lotteryPage.comparison, { timeout: waitLimit });
    const reply = await page.evaluate(() => window.lotteryPage.comparison);
    const args = ['--compare', '--budget', '10', '--years', '1', '--tax', '24%'];
    assert.equal(reply.report_json, lotteryStudy(...args, '--json', '-'));
    const rows = await tableRows(page, 'compare-table');
    const compared = reply.report.compare.filter((row) => !row.problem);
    assert.equal(rows.length, compared.length);
    // The table's figures are the text's: Powerball's stake and mean, as lotteryStudy prints them.
    const text = lotteryStudy(...args);
    const powerball = rows.find((row) => row[0].startsWith('Powerball'));
    assert.match(text, new RegExp(`powerball +5 +156 +${powerball[3]} +${powerball[4]}`));
    const leftOut = await page.$$eval('#compare-left-out li', (items) =>
        items.map((item) => item.textContent),
    );
    assert.ok(
        leftOut.some((line) => line.includes('10 JPY buys no ticket')),
        leftOut.join(),
    );
    // The settings changed: the table says it is out of date.
    await page.$eval('#years', (input) => {
        input.value = '2';
        input.dispatchEvent(new Event('input'));
    });
    await page.waitForSelector('#comparison.stale', { timeout: waitLimit });
    await closePage(page);
});

test("a law the engine refuses, or that comes without its error bound, is the answer's error", async (t) => {
    const cases = [
        {
            name: 'refused with one line',
            alter: (value) =>
                value.report ? { error: 'the exact law of 100 tickets has no error bound' } : value,
            wanted: /^the exact law of 100 tickets has no error bound$/,
        },
        {
            name: 'a bound that is null',
            alter: (value) => {
                if (value.report) value.report.exact.error_bound = null;
                return value;
            },
            wanted: /without an error bound/,
        },
        {
            name: 'a bound that is missing',
            alter: (value) => {
                if (value.report) delete value.report.exact.error_bound;
                return value;
            },
            wanted: /without an error bound/,
        },
    ];
    for (const [index, { name, alter, wanted }] of cases.entries())
        await t.test(name, async () => {
            const page = await openAltered(`case${index}`, '?tickets=100', alter);
            await page.waitForFunction(
                () => document.querySelector('#answer-error').textContent !== '',
                { timeout: 60000 },
            );
            assert.match(await page.$eval('#answer-error', (p) => p.textContent), wanted);
            assert.equal(await page.$eval('#answer', (a) => a.hidden), true);
            assert.equal(await page.$eval('#download-json', (a) => a.hasAttribute('href')), false);
            await closePage(page);
        });
});

test('the page speaks Traditional Chinese to a reader who asks for it, and switches', async () => {
    const page = await openPage('', { languages: ['zh-TW', 'zh', 'en'] });
    await waitForAnswer(page);
    assert.equal(await page.$eval('html', (html) => html.lang), 'zh-Hant');
    assert.equal(await page.$eval('#answer-heading', (h) => h.textContent), '您的彩券能拿回多少？');
    await page.click('#language');
    assert.equal(
        await page.$eval('#answer-heading', (h) => h.textContent),
        'What do your tickets give back?',
    );
    assert.match(page.url(), /lang=en/);
    // The language chosen survives a link, whatever the browser asks for.
    const link = page.url();
    await closePage(page);
    const again = await openPage('', { languages: ['zh-TW'], holdNavigation: true });
    await again.goto(link);
    await waitForAnswer(again);
    assert.equal(await again.$eval('html', (html) => html.lang), 'en');
    await closePage(again);
});

// The built-in game's tiers in English, as the report's name_en gives them.
const englishTiers = [
    'first prize',
    'second prize',
    'third prize',
    'fourth prize',
    'fifth prize',
    'sixth prize',
    'seventh prize',
    'general prize',
];

test('the answer in plain words, the payment terms, the pools and the tiers in English', async (t) => {
    await t.test('a game paid on terms, as lotteryStudy reports it', async () => {
        const args = ['--game', 'powerball', '--tickets', '6000', '--draws', '52'];
        const terms = ['--jackpot', '20000000', '--cash', '0.5', '--tax', '24%'];
        terms.push('--tax-free', '5000', '--sold', '10000000');
        const page = await openPage(
            '?game=powerball&tickets=6000&draws=52&jackpot=20000000&cash=0.5&tax=24%25' +
                '&tax-free=5000&sold=10000000',
        );
        await waitForAnswer(page);
        const text = (id) => page.$eval(`#${id}`, (element) => element.textContent);
        const report = lotteryStudy(...args, ...terms, '--runs', '0');
        const json = JSON.parse(lotteryStudy(...args, ...terms, '--runs', '0', '--json', '-'));
        const needed = await page.$$eval('#top-tickets-list li', (items) =>
            items.map((item) => item.textContent),
        );
        const grouped = (n) => n.toLocaleString('en-US');
        // The years at Powerball's three draws a week, as the report's JSON has them.
        assert.deepEqual(
            needed,
            json.exact.tickets_for_top_prize.map(
                (row) =>
                    `${row.chance * 100}%: ${grouped(row.tickets)} tickets (${grouped(row.draws)} ` +
                    `draws of your 6,000 tickets, ${grouped(Math.round(row.years))} years)`,
            ),
        );
        // The pool's expected payment and the break-even jackpot, as the report words them.
        const paid = /a winning ticket is paid ([\d,.]+ USD) on average/.exec(
            report.replace(/\n +/g, ' '),
        );
        assert.ok(paid, report);
        assert.match(await text('pools-table'), new RegExp(paid[1].replace(/\./g, '\\.')));
        const breakEven = /Jackpot of ([\d,.]+ USD)/.exec(report.replace(/\n +/g, ' '));
        assert.ok(breakEven, report);
        assert.ok((await text('break-even')).includes(breakEven[1]), await text('break-even'));
        assert.match(await text('terms-line'), /jackpot 20,000,000 USD/);
        assert.match(await text('terms-line'), /cash value 50%/);
        assert.match(await text('terms-line'), /tax 24% on prizes above 5,000 USD/);
        assert.match(await text('terms-line'), /draws 52|52 draws/);
        // No "P(...)" before the details.
        assert.doesNotMatch(await text('answer'), /P\(/);
        await closePage(page);
    });
    await t.test(
        "the built-in game's tiers in English, and beside their own on the Chinese page",
        async () => {
            const page = await openPage('?tickets=6000');
            await waitForAnswer(page);
            const tiers = await page.$eval('#tiers-table', (table) => table.textContent);
            for (const name of englishTiers) assert.ok(tiers.includes(name), name);
            assert.ok(!tiers.includes('頭獎'), tiers);
            assert.match(
                await page.$eval('#top-tickets-heading', (h) => h.textContent),
                /first prize/,
            );
            await press(page, '#language');
            await page.waitForFunction(() => document.documentElement.lang === 'zh-Hant');
            const chinese = await page.$eval('#tiers-table', (table) => table.textContent);
            assert.match(chinese, /頭獎（first prize）/);
            assert.match(
                await page.$eval('#top-tickets-list', (list) => list.textContent),
                /9,692,843 張/,
            );
            await closePage(page);
        },
    );
    await t.test('the odds of a ticket come at once, before the law', async () => {
        // A million tickets' law takes seconds: the odds, which need none, are shown meanwhile.
        const page = await openPage('?tickets=1000000');
        await page.waitForSelector('#odds:not([hidden])', { timeout: waitLimit });
        assert.equal(await page.$eval('#answer', (a) => a.hidden), true);
        const odds = () => page.$eval('#odds-line', (p) => p.textContent);
        assert.equal(
            await odds(),
            'With each ticket: the first prize 1 in 13,983,816; any prize 1 in 32.31.',
        );
        await press(page, '#language');
        assert.equal(
            await odds(),
            '每張彩券：頭獎（first prize） 13,983,816 分之 1；任何獎項 32.31 分之 1。',
        );
        await closePage(page);
    });
    await t.test('terms the game cannot take are refused beside the panel', async () => {
        const page = await openPage('?game=builtin&sold=1000');
        await page.waitForFunction(() => document.querySelector('#terms-error').textContent !== '');
        assert.match(
            await page.$eval('#terms-error', (p) => p.textContent),
            /other tickets sold: no tier of/,
        );
        assert.equal(await page.$eval('#term-sold', (i) => i.getAttribute('aria-invalid')), 'true');
        assert.equal(await page.$eval('#terms-panel', (panel) => panel.open), true);
        assert.equal(await page.$eval('#answer', (a) => a.hidden), true);
        assert.equal(await page.$eval('#odds', (o) => o.hidden), true);
        await closePage(page);
    });
    await t.test('more than a million tickets over the draws computes nothing', async () => {
        const page = await openPage('?tickets=1000&draws=1001');
        await page.waitForFunction(
            () => document.querySelector('#tickets-error').textContent !== '',
        );
        assert.match(await page.$eval('#tickets-error', (p) => p.textContent), /at most 1000000/);
        await new Promise((resolve) => setTimeout(resolve, 1000));
        assert.equal(await page.$eval('#answer', (a) => a.hidden), true);
        await closePage(page);
    });
    await t.test('your own game starts from the game selected', async () => {
        const page = await openPage('?game=powerball&tickets=1');
        await waitForAnswer(page);
        await page.select('#game', 'custom');
        assert.match(await page.$eval('#game-text', (area) => area.value), /Powerball/);
        await closePage(page);
    });
    await t.test('a game that takes any number of winners refuses no run', async () => {
        const page = await openPage('?game=powerball&tickets=10&runs=2000&seed=1');
        await page.waitForSelector('#simulation:not([hidden])', { timeout: waitLimit });
        const figures = await page.$eval('#simulation-figures', (list) => list.textContent);
        assert.doesNotMatch(figures, /refused/);
        assert.match(figures, /Speed/);
        await closePage(page);
    });
});

// What reads badly on a screen: chart text under 11 CSS px (from the SVG's own size and the
// scale it is shown at), an element wider than the viewport (a table may be, inside its scroll
// box), a chart shown as an image scaled to fit.
function layoutProblems(page) {
    return page.evaluate(() => {
        const problems = [];
        const width = document.documentElement.clientWidth;
        for (const svg of document.querySelectorAll('figure svg')) {
            const shown = svg.getBoundingClientRect().width;
            if (!shown) continue;
            const scale = shown / svg.viewBox.baseVal.width;
            for (const text of svg.querySelectorAll('text')) {
                // Its own font size, or the one it takes from the chart, in the chart's pixels.
                const size = parseFloat(getComputedStyle(text).fontSize) * scale;
                if (size < 10.95)
                    problems.push(`${svg.parentElement.id}: "${text.textContent}" at ${size} px`);
            }
        }
        for (const element of document.body.querySelectorAll('*')) {
            const box = element.getBoundingClientRect();
            if (box.width === 0) continue;
            const wrap = element.parentElement && element.parentElement.closest('.table-wrap');
            if (wrap) continue;
            if (box.right > width + 0.5 || box.left < -0.5)
                problems.push(`${element.tagName}#${element.id} spans ${box.left} to ${box.right}`);
        }
        if (document.querySelector('figure img')) problems.push('a chart shown as an image');
        return problems;
    });
}

// The error bound of each law, as the page writes it and as lotteryStudy --budgets reports it.
async function checkBudgetBounds(page) {
    const report = JSON.parse(lotteryStudy('--runs', '0', '--budgets', '--json', '-'));
    const rows = await page.$$eval('#budgets-table tbody tr', (trs) =>
        trs.map((tr) => [...tr.cells].map((cell) => cell.textContent)),
    );
    const head = await page.$$eval('#budgets-table thead th', (ths) =>
        ths.map((th) => th.textContent),
    );
    assert.equal(head.at(-1), 'Error bound');
    let compared = 0;
    for (const budget of report.budgets) {
        const row = rows.find((cells) => cells[0].replace(/,/g, '') === String(budget.tickets));
        if (!row) continue;
        // Rounded up to two significant digits, so that it still holds.
        const shown = Number(row.at(-1));
        assert.ok(
            shown >= budget.error_bound && shown <= budget.error_bound * 1.1,
            `the bound of ${budget.tickets}: ${row.at(-1)} for ${budget.error_bound}`,
        );
        ++compared;
    }
    assert.ok(compared >= 5, `${compared} budgets compared`);
    // Each point is the report's entry, with the figures the page shows of it beside.
    for (const { view, ...point } of await page.evaluate(() => window.lotteryPage.budgets)) {
        assert.equal(typeof view.bound, 'string');
        assertValid(point, 'budget');
    }
    for (const id of ['law-chart', 'pieces-chart', 'budgets-chart', 'simulation-chart']) {
        const caption = await page.$eval(`#${id} figcaption`, (c) => c.textContent);
        assert.match(caption, /lies within \d\.\de-\d+ of the truth/, id);
    }
}

// On a phone from 360 to 390 px: every chart's text at least 11 px and nothing wider than the
// screen, every game's table among them; Compute, pressed at the foot of the form, brings the
// answer above it into view, with its progress.
test('a phone from 360 to 390 px wide reads every chart, and Compute shows the answer', async (t) => {
    for (const width of [360, 390]) {
        await t.test(`${width} px`, async () => {
            const viewport = { width, height: 780, isMobile: true, hasTouch: true };
            const page = await openPage('?game=powerball&tickets=10&runs=2000&seed=1', {
                viewport: { ...viewport, deviceScaleFactor: 2 },
            });
            await page.waitForSelector('#simulation-chart svg', { timeout: waitLimit });
            await page.waitForSelector('#budgets-chart svg', { timeout: waitLimit });
            await press(page, '#compare');
            await page.waitForFunction(() => window.lotteryPage.comparison, {
                timeout: waitLimit,
            });
            await new Promise((resolve) => setTimeout(resolve, 500));
            assert.deepEqual(await layoutProblems(page), []);
            // The foot of the form, the answer out of sight above it.
            await page.$eval('#compute', (button) => button.scrollIntoView({ block: 'end' }));
            await page.$eval('#tickets', (input) => {
                input.value = '20';
            });
            assert.ok(
                (await page.$eval('#answer-section', (s) => s.getBoundingClientRect().top)) < 0,
            );
            await press(page, '#compute');
            const top = await page.$eval('#answer-section', (s) => s.getBoundingClientRect().top);
            assert.ok(top >= 0 && top < 50, `the answer's top at ${top} px`);
            await page.waitForFunction(() => window.lotteryPage.answer.report.tickets === 20, {
                timeout: waitLimit,
            });
            await closePage(page);
        });
    }
});

// Each width is opened in one language, photographed, switched to the other and photographed
// again: the budgets' curve is drawn once for both.
test("screenshots at desktop and phone widths, in both languages; the laws' error bounds", async (t) => {
    const desktop = { width: 1280, height: 900 };
    const phone = { width: 375, height: 812, isMobile: true, hasTouch: true, deviceScaleFactor: 2 };
    const views = [
        { name: 'desktop', viewport: desktop, languages: ['en-US'], order: ['en', 'zh-Hant'] },
        { name: 'phone', viewport: phone, languages: ['zh-TW'], order: ['zh-Hant', 'en'] },
    ];
    fs.mkdirSync(artifacts, { recursive: true });
    for (const view of views)
        await t.test(view.name, async () => {
            const page = await openPage('?tickets=6000&runs=20000&seed=42', view);
            await page.waitForSelector('#simulation:not([hidden])', { timeout: waitLimit });
            await page.$eval('#run-seed', (input) => {
                input.value = '42';
            });
            await press(page, '#play');
            await page.waitForFunction(
                () => document.querySelector('#run-output').textContent !== '',
            );
            // Wait for the budgets' curve as far as 70000 tickets.
            await page.waitForFunction(
                () => document.querySelectorAll('#budgets-table tbody tr').length >= 26,
                { timeout: waitLimit },
            );
            if (view.name === 'desktop') await checkBudgetBounds(page);
            for (const language of view.order) {
                if ((await page.$eval('html', (html) => html.lang)) !== language)
                    await press(page, '#language');
                assert.equal(await page.$eval('html', (html) => html.lang), language);
                // Charts redrawn for their figures' width, once it has settled.
                await new Promise((resolve) => setTimeout(resolve, 500));
                assert.deepEqual(await layoutProblems(page), [], `${view.name} ${language}`);
                const width = await page.evaluate(() => document.documentElement.scrollWidth);
                assert.ok(
                    width <= view.viewport.width,
                    `the page fits ${view.viewport.width} px in ${language} (it takes ${width})`,
                );
                await page.screenshot({
                    path: path.join(artifacts, `page-${view.name}-${language}.png`),
                    fullPage: true,
                });
            }
            await closePage(page);
        });
});

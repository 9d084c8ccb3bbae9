// The page: its settings (kept in the address, so that a link reproduces it), the requests to the
// engine's workers, and what it shows of their replies. Nothing here computes a figure: every
// number comes from the engine, and is only formatted here as lotteryStudy prints it.
'use strict';

const maxTickets = 1000000;
const maxRuns = 100000000;
// The simulation's ceiling: about a minute of this page's speed on an ordinary computer.
const maxSimulatedTickets = 1e10;
const simulatorTickets = 6000;
const maxSeed = (1n << 64n) - 1n;
// A progress bar appears only for what takes longer than a moment.
const progressDelayMs = 200;

let language = 'en';
let t = messages.en;
const $ = (id) => document.getElementById(id);

// ---- Numbers as lotteryStudy prints them ----

// printf's %.Ng: N significant digits, trailing zeros dropped, exponent form for small and large.
function formatG(value, digits = 6) {
    if (value === 0) return '0';
    const exponent = Number(value.toExponential(digits - 1).split('e')[1]);
    if (exponent < -4 || exponent >= digits) {
        const [mantissa, power] = value.toExponential(digits - 1).split('e');
        const trimmed = mantissa.includes('.') ? mantissa.replace(/0+$/, '').replace(/\.$/, '') : mantissa;
        const sign = power[0] === '-' ? '-' : '+';
        const magnitude = power.replace(/^[+-]/, '').padStart(2, '0');
        return `${trimmed}e${sign}${magnitude}`;
    }
    const fixed = value.toFixed(Math.max(0, digits - 1 - exponent));
    return fixed.includes('.') ? fixed.replace(/0+$/, '').replace(/\.$/, '') : fixed;
}

// printf's %.2e.
function formatE(value, digits = 2) {
    const [mantissa, power] = value.toExponential(digits).split('e');
    const sign = power[0] === '-' ? '-' : '+';
    return `${mantissa}e${sign}${power.replace(/^[+-]/, '').padStart(2, '0')}`;
}

function oneInText(probability) {
    const oneIn = 1 / probability;
    return t.oneIn(oneIn < 1000 ? oneIn.toFixed(1) : oneIn.toFixed(0));
}

// A probability, with "1 in X" beside it when it is small enough to read that way.
function probabilityText(probability) {
    if (!(probability > 0)) return '0';
    if (probability > 0.5) return formatG(probability);
    return `${formatG(probability)} (${oneInText(probability)})`;
}

const percent = (value, digits = 2) => `${value.toFixed(digits)}%`;

function moneyText(amount, game) {
    return game && game.currency ? `${amount} ${game.currency}` : String(amount);
}

// ---- Settings ----

function parseWhole(text, lowest, highest) {
    const trimmed = String(text).trim();
    if (!/^\d+$/.test(trimmed)) return null;
    const value = Number(trimmed);
    return value >= lowest && value <= highest ? value : null;
}

function parseSeed(text) {
    const trimmed = String(text).trim();
    if (!/^\d{1,20}$/.test(trimmed)) return null;
    const value = BigInt(trimmed);
    return value <= maxSeed ? value.toString() : null;
}

function randomSeed() {
    const words = new Uint32Array(2);
    crypto.getRandomValues(words);
    return ((BigInt(words[0]) << 32n) | BigInt(words[1])).toString();
}

function mostRuns(tickets) {
    return Math.max(1, Math.min(maxRuns, Math.floor(maxSimulatedTickets / tickets)));
}

const settings = {
    game: 'builtin',
    gameText: '',
    tickets: 6000,
    runs: null,
    seed: null,
    chosenLanguage: null, // set when the reader switched
};

function readAddress() {
    const query = new URLSearchParams(location.search);
    return {
        tickets: query.get('tickets'),
        runs: query.get('runs'),
        seed: query.get('seed'),
        game: query.get('game'),
        gameText: query.get('gametext'),
        lang: query.get('lang'),
    };
}

function writeAddress() {
    const query = new URLSearchParams();
    if (settings.game !== 'builtin') query.set('game', settings.game);
    if (settings.game === 'custom') query.set('gametext', settings.gameText);
    query.set('tickets', String(settings.tickets));
    if (settings.runs !== null) {
        query.set('runs', String(settings.runs));
        query.set('seed', settings.seed);
    }
    if (settings.chosenLanguage) query.set('lang', settings.chosenLanguage);
    history.replaceState(null, '', `${location.pathname}?${query.toString()}`);
}

// ---- The engine's workers ----

// A worker running the engine, with requests matched to their replies. Cancelling a computation
// that cannot stop itself ends the worker and starts a new one, which is told the game again.
class Engine {
    constructor(onReady) {
        this.onReady = onReady;
        this.nextId = 1;
        this.gameRequest = null;
        this.start();
    }

    start() {
        this.pending = new Map();
        this.worker = new Worker('worker.js');
        this.worker.onmessage = (event) => this.receive(event.data);
        this.worker.onerror = (event) => {
            event.preventDefault();
            for (const [, request] of this.pending) request.resolve({ error: event.message || 'the engine failed' });
            this.pending.clear();
        };
        if (this.gameRequest) this.send(this.gameRequest);
    }

    receive(message) {
        if (message.type === 'ready') {
            if (this.onReady) this.onReady(message);
            this.onReady = null;
            return;
        }
        const request = this.pending.get(message.id);
        if (!request) return;
        if (message.type === 'progress') {
            if (request.progress) request.progress(message);
            return;
        }
        this.pending.delete(message.id);
        request.resolve(message.value);
    }

    send(message, progress) {
        const id = this.nextId++;
        return {
            id,
            reply: new Promise((resolve) => {
                this.pending.set(id, { resolve, progress });
                this.worker.postMessage({ ...message, id });
            }),
        };
    }

    selectGame(name, text) {
        this.gameRequest = { type: 'game', name, text };
        return this.send(this.gameRequest).reply;
    }

    // Asks a running simulation or CSV to stop after its part in progress.
    stop(id) {
        this.worker.postMessage({ type: 'stop', id });
    }

    // Ends whatever runs, answering every pending request as cancelled.
    restart() {
        this.worker.terminate();
        for (const [, request] of this.pending) request.resolve({ cancelled: true });
        this.start();
    }

    terminate() {
        this.worker.terminate();
        for (const [, request] of this.pending) request.resolve({ cancelled: true });
        this.pending.clear();
    }
}

// A progress line that shows only once a computation has taken more than a moment.
class Progress {
    constructor(prefix) {
        this.box = $(`${prefix}-progress`);
        this.bar = $(`${prefix}-bar`);
        this.status = $(`${prefix}-status`);
        this.timer = null;
    }
    begin(text) {
        this.end();
        this.bar.removeAttribute('value');
        this.status.textContent = text || t.working;
        this.timer = setTimeout(() => { this.box.hidden = false; }, progressDelayMs);
    }
    update(done, total, text) {
        if (total > 0) {
            this.bar.max = 1;
            this.bar.value = Math.min(1, done / total);
        }
        this.status.textContent = text;
    }
    end() {
        clearTimeout(this.timer);
        this.timer = null;
        this.box.hidden = true;
    }
}

let study = null; // the answer, the one run, the simulation and the CSV
let budgetsEngine = null; // the budgets' curve, in a worker of its own, ended when done
let games = [];
let grid = [];
let game = null; // the selected game's facts from the engine
let answer = null;
let simulation = null;
let answerRequest = null;
let simulationRequest = null;
let csvRequest = null;
let budgetPoints = [];
let budgetsGeneration = 0;
const answerProgress = new Progress('answer');
const budgetsProgress = new Progress('budgets');
const simulationProgress = new Progress('simulation');
const objectUrls = {};

// ---- Showing things ----

function applyLanguage() {
    t = messages[language];
    document.documentElement.lang = language;
    for (const element of document.querySelectorAll('[data-i18n]')) {
        const text = t[element.dataset.i18n];
        if (typeof text === 'string') element.textContent = text;
    }
    document.title = t.title;
    const switcher = $('language');
    switcher.textContent = t.language;
    switcher.lang = language === 'en' ? 'zh-Hant' : 'en';
    switcher.setAttribute('aria-label', t.languageName);
    fillGamePicker();
    validateTickets();
    if (answer) showAnswer();
    showBudgets();
    if (simulation) showSimulation();
    if (lastRun) showRun(lastRun);
    showDownloads();
}

function fillGamePicker() {
    const picker = $('game');
    const selected = picker.value || settings.game;
    picker.textContent = '';
    for (const entry of games) {
        const option = document.createElement('option');
        option.value = entry.name;
        option.textContent = entry.name === 'builtin' ? `${entry.description.split(':')[0]} (builtin)` : entry.description.split(':')[0];
        picker.append(option);
    }
    const custom = document.createElement('option');
    custom.value = 'custom';
    custom.textContent = t.customGame;
    picker.append(custom);
    picker.value = selected;
    const entry = games.find((g) => g.name === picker.value);
    $('game-description').textContent = entry ? entry.description : '';
}

function setError(id, text) {
    const element = $(id);
    element.textContent = text || '';
}

function table(id, caption, head, rows) {
    const element = $(id);
    element.textContent = '';
    const captionElement = element.createCaption();
    captionElement.id = `${id.replace(/-table$/, '')}-table-caption`;
    captionElement.textContent = caption;
    const headRow = element.createTHead().insertRow();
    for (const cell of head) {
        const th = document.createElement('th');
        th.scope = 'col';
        th.textContent = cell;
        headRow.append(th);
    }
    const body = element.createTBody();
    for (const row of rows) {
        const tr = body.insertRow();
        for (const cell of row) tr.insertCell().textContent = cell;
    }
}

function figures(id, entries) {
    const list = $(id);
    list.textContent = '';
    for (const [term, value] of entries) {
        const div = document.createElement('div');
        const dt = document.createElement('dt');
        dt.textContent = term;
        const dd = document.createElement('dd');
        dd.textContent = value;
        div.append(dt, dd);
        list.append(div);
    }
}

function pieceLabel(piece, law) {
    if (!piece.counts) return `${percent(piece.meanRoi)}`;
    const parts = [];
    piece.counts.forEach((count, i) => {
        if (count > 0) parts.push(`${count} × ${law.topPrizes[i].names.join('/')}`);
    });
    return parts.length > 0 ? parts.join(' + ') : t.noTopPrize;
}

function topPrizeNames(law) {
    return law.topPrizes.map((top) => top.names.join('/')).join(', ');
}

function showAnswer() {
    const a = answer;
    $('answer').hidden = false; // first, so that the charts take the width they have
    const g = a.game;
    const quantile = (p) => a.quantiles.find((q) => Math.abs(q.p - p) < 1e-9);
    const entries = [
        [t.stake, moneyText(a.stake, g)],
        [t.expectedReturn, `${a.expectedReturn.toFixed(2)} (${t.roi} ${percent(a.roi)})`],
        [t.atLeastStake, probabilityText(a.atLeastStake)],
        [t.topPrize(g.topPrizesText), probabilityText(a.topPrize)],
    ];
    if (a.refused !== null) entries.push([t.refused, formatE(a.refused)]);
    entries.push([t.medianRoi, percent(quantile(0.5).roi)]);
    figures('answer-figures', entries);
    let words = t.words({
        stake: moneyText(a.stake, g),
        expected: a.expectedReturn.toFixed(2),
        roi: percent(a.roi),
        median: percent(quantile(0.5).roi),
        q5: percent(quantile(0.05).roi),
        q95: percent(quantile(0.95).roi),
        p: formatG(a.atLeastStake),
        oneIn: a.atLeastStake > 0 ? oneInText(a.atLeastStake) : '0',
        top: topPrizeNames(a.law) || g.topPrizesText,
        pTop: probabilityText(a.topPrize),
    });
    if (a.refused !== null) words += t.wordsRefused(formatE(a.refused));
    $('answer-words').textContent = `${words} ${t.errorBound(a.errorBoundText)}`;

    const body = a.body;
    const roiText = (roi) => percent(roi, body.binWidth >= 1 ? 0 : 1);
    $('law-chart').innerHTML = lawChart(a, chartWidth($('law-chart')), t);
    const lawRows = [[`< ${roiText(body.lowerRoi)}`, '', formatG(body.belowExpected, 4)]];
    body.expected.forEach((p, k) => lawRows.push([roiText(body.lowerRoi + k * body.binWidth), roiText(body.lowerRoi + (k + 1) * body.binWidth), formatG(p, 4)]));
    lawRows.push([`≥ ${roiText(body.lowerRoi + body.expected.length * body.binWidth)}`, '', formatG(body.aboveExpected, 4)]);
    table('law-table', t.lawTable, [t.roiFrom, t.roiTo, t.probability], lawRows);

    const rows = a.law.pieces.map((piece) => ({
        label: pieceLabel(piece, a.law),
        weight: piece.weight,
        weightText: formatG(piece.weight, 3),
        meanRoi: piece.meanRoi,
        share: piece.share,
    }));
    if (a.law.restWeight > 0)
        rows.push({ label: t.otherPieces, weight: a.law.restWeight, weightText: formatG(a.law.restWeight, 3), meanRoi: NaN, share: a.law.restShare });
    $('pieces-chart').innerHTML = piecesChart(a, rows, chartWidth($('pieces-chart')), t);
    table('pieces-table', t.piecesTable, [t.piece, t.pieceProbability, t.pieceMeanRoi, t.pieceShare],
        rows.map((row) => [row.label, formatG(row.weight), Number.isNaN(row.meanRoi) ? '' : percent(row.meanRoi), row.share.toFixed(2)])
            .concat([[t.roi, '', '', a.roi.toFixed(2)]]));

    table('quantiles-table', t.quantilesTable, [t.quantileP, t.quantileReturn, 'ROI'],
        a.quantiles.map((q) => [`${Math.round(q.p * 100)}%`, String(q.return), percent(q.roi)]));
    const tierRows = [];
    for (let step = 1; step <= a.tiers.length; ++step) {
        const tier = a.tiers[step % a.tiers.length];
        const all = g.allTickets;
        const odds = tier.tier === 0 ? '' : all % tier.winningTickets === 0 ? t.oneIn(all / tier.winningTickets) : t.oneIn((all / tier.winningTickets).toFixed(2));
        tierRows.push([String(tier.tier), tier.tier === 0 ? t.none : tier.name, String(tier.prize), String(tier.winningTickets), odds, tier.expectedInRun.toFixed(6)]);
    }
    table('tiers-table', t.tiersTable, [t.tier, t.tierName, t.prize, t.winningTickets, t.odds, t.expectedInRun], tierRows);
}

function showBudgets() {
    const expectedRoi = answer ? answer.roi : null;
    if (expectedRoi === null) return;
    $('budgets-chart').innerHTML = budgetsChart(budgetPoints, expectedRoi, chartWidth($('budgets-chart')), t);
    const sorted = budgetPoints.slice().sort((a, b) => a.tickets - b.tickets);
    table('budgets-table', t.budgetsTable, [t.ticketsColumn, t.stake, t.budgetsChance, t.medianRoi, t.roiBand, t.topPrize(game ? game.topPrizesText : '')],
        sorted.map((p) => [String(p.tickets), String(p.stake), probabilityText(p.atLeastStake), percent(p.quantiles[3].roi),
            `${percent(p.quantiles[1].roi)} – ${percent(p.quantiles[5].roi)}`, probabilityText(p.topPrize)]));
}

let lastRun = null;

function showRun(run) {
    lastRun = run;
    const draw = run.draw;
    const join = (numbers) => (numbers && numbers.length ? numbers.join(' ') : '');
    const lines = [t.runOf(run.seed), t.drawLine(join(draw.winning), join(draw.special), join(draw.second)), '', ...run.lines];
    $('run-output').textContent = lines.join('\n');
}

function fitText(what, test, unit, tooFew) {
    if (test.df > 0)
        return t.fitLine(what, { statistic: test.statistic.toFixed(2), df: test.df, cells: test.cells, unit, p: test.pValue.toFixed(3) });
    return t.fitTooFew(what, tooFew);
}

function showSimulation() {
    const s = simulation;
    const entries = [[t.runsLabel, t.runsDone(s.completed, s.runsAsked)]];
    if (s.completed > 0) {
        entries.push([t.meanRoi, `${percent(s.meanRoi)} (${s.completed > 1 ? t.confidence(percent(s.confidenceLow), percent(s.confidenceHigh)) + '; ' : ''}${t.exact} ${percent(s.exactRoi)})`]);
        entries.push([t.roiSd, `${s.roiSd.toFixed(2)} (${t.exact} ${s.exactRoiSd.toFixed(2)})`]);
        entries.push([t.refusedRuns, `${s.refusedRuns} (${t.expectedCount(s.expectedRefusedRuns.toFixed(2))})`]);
        entries.push([t.shareAtLeastStake, `${s.runsAtLeastStake} (${(s.runsAtLeastStake / s.completed * 100).toFixed(4)}%; ${t.exact} ${(s.exactAtLeastStake * 100).toFixed(4)}%)`]);
        if (s.seconds > 0) entries.push(['', t.speed((s.completed * s.tickets / s.seconds / 1e6).toFixed(0))]);
    }
    figures('simulation-figures', entries);
    const fit = $('simulation-fit');
    fit.textContent = '';
    if (s.completed > 0) {
        for (const line of [fitText(t.fitTiers, s.tierFit, t.cellsTiers, t.tooFewTickets),
            fitText(t.fitReturns, s.returnFit, t.cellsReturns, t.tooFewRuns)]) {
            const item = document.createElement('li');
            item.textContent = line;
            fit.append(item);
        }
        const chart = $('simulation-chart');
        chart.textContent = '';
        const image = document.createElement('img');
        image.src = objectUrls.svg;
        image.alt = t.histogramTable;
        chart.append(image);
        const h = s.histogram;
        const roiText = (roi) => percent(roi, h.binWidth >= 1 ? 0 : 1);
        const rows = [[`< ${roiText(h.lowerRoi)}`, String(h.belowCount), h.belowExpected.toFixed(1)]];
        h.counts.forEach((count, k) => rows.push([`${roiText(h.lowerRoi + k * h.binWidth)} – ${roiText(h.lowerRoi + (k + 1) * h.binWidth)}`, String(count), h.expected[k].toFixed(1)]));
        rows.push([`≥ ${roiText(h.lowerRoi + h.counts.length * h.binWidth)}`, String(h.aboveCount), h.aboveExpected.toFixed(1)]);
        table('histogram-table', t.histogramTable, ['ROI', t.runsColumn, t.expectedColumn], rows);
    }
    $('simulation').hidden = false;
}

function setDownload(kind, text, type) {
    if (objectUrls[kind]) URL.revokeObjectURL(objectUrls[kind]);
    objectUrls[kind] = text === null ? null : URL.createObjectURL(text instanceof Blob ? text : new Blob([text], { type }));
    const link = $(`download-${kind}`);
    if (objectUrls[kind]) {
        link.href = objectUrls[kind];
        link.removeAttribute('aria-disabled');
    } else {
        link.removeAttribute('href');
        link.setAttribute('aria-disabled', 'true');
    }
}

function commandLine() {
    const parts = ['lotteryStudy'];
    if (settings.game === 'custom') parts.push('--game', 'game.toml');
    else if (settings.game !== 'builtin') parts.push('--game', settings.game);
    parts.push('--tickets', String(simulation ? simulation.tickets : settings.tickets));
    if (simulation) parts.push('--runs', String(simulation.runsAsked), '--seed', simulation.seed, '--json', 'report.json', '--svg', 'roi.svg', '--csv', 'runs.csv');
    else parts.push('--runs', '0', '--json', 'report.json');
    return parts.join(' ');
}

function showDownloads() {
    $('downloads-words').textContent = `${t.downloadsWords}${simulation ? '' : ' ' + t.noSimulationYet}`;
    $('command-line').textContent = answer ? t.commandLine(commandLine()) : '';
    $('make-csv').disabled = !(simulation && simulation.completed > 0) || csvRequest !== null;
}

// ---- Computing ----

function validateTickets() {
    const tickets = parseWhole($('tickets').value, 1, maxTickets);
    setError('tickets-error', tickets === null ? t.badTickets : '');
    $('tickets').setAttribute('aria-invalid', tickets === null ? 'true' : 'false');
    return tickets;
}

function cancelAnswer() {
    if (!answerRequest) return;
    answerRequest = null;
    study.restart();
    simulationRequest = null;
    csvRequest = null;
    simulationProgress.end();
    answerProgress.end();
    setError('answer-error', t.cancelled);
}

async function computeAnswer() {
    const tickets = validateTickets();
    if (tickets === null) return;
    if (answerRequest) cancelAnswer();
    if (simulationRequest) stopSimulation(true);
    settings.tickets = tickets;
    writeAddress();
    setError('answer-error', '');
    answerProgress.begin(t.working);
    const request = study.send({ type: 'exact', tickets }, (progress) => {
        const done = Math.min(99, Math.floor((progress.done / Math.max(1, progress.total)) * 100));
        answerProgress.update(progress.done, progress.total, t.lawProgress(done));
    });
    answerRequest = request;
    performance.mark('lottery:answer-asked');
    const value = await request.reply;
    if (answerRequest !== request) return;
    answerRequest = null;
    answerProgress.end();
    if (value.cancelled) return;
    if (value.error) {
        setError('answer-error', value.error);
        return;
    }
    answer = value;
    game = value.game;
    performance.mark('lottery:answer');
    simulation = null;
    $('simulation').hidden = true;
    setDownload('json', answer.reportJson, 'application/json');
    setDownload('svg', null);
    $('download-csv').hidden = true;
    showAnswer();
    showDownloads();
    startBudgets();
}

async function startBudgets() {
    if (budgetsEngine || budgetPoints.length === grid.length) {
        updateBudgetsFromAnswer();
        showBudgets();
        return;
    }
    const generation = ++budgetsGeneration;
    const engine = new Engine(null);
    budgetsEngine = engine;
    const selected = await engine.selectGame(settings.game, settings.gameText);
    if (selected.error || generation !== budgetsGeneration) return;
    const order = grid.filter((tickets) => !budgetPoints.some((p) => p.tickets === tickets));
    budgetsProgress.begin(t.working);
    for (let i = 0; i < order.length; ++i) {
        const tickets = order[i];
        // The curve waits while the reader's own answer or runs are computed, which then have the
        // other core to themselves.
        while ((answerRequest || simulationRequest) && generation === budgetsGeneration)
            await new Promise((resolve) => setTimeout(resolve, 200));
        if (generation !== budgetsGeneration) return;
        budgetsProgress.update(budgetPoints.length, grid.length, t.budgetsProgress(budgetPoints.length, grid.length, tickets));
        let point = answer && answer.tickets === tickets ? answer : null;
        if (!point) point = await engine.send({ type: 'budget', tickets }).reply;
        if (generation !== budgetsGeneration) return;
        if (point.error || point.cancelled) break;
        if (!budgetPoints.some((p) => p.tickets === tickets)) budgetPoints.push(summaryOf(point));
        showBudgets();
    }
    budgetsProgress.end();
    performance.mark('lottery:budgets');
    // Its memory goes back once the curve is drawn: a million tickets' law holds a few hundred MB.
    engine.terminate();
    if (budgetsEngine === engine) budgetsEngine = null;
}

function summaryOf(point) {
    return { tickets: point.tickets, stake: point.stake, atLeastStake: point.atLeastStake, topPrize: point.topPrize, quantiles: point.quantiles };
}

function updateBudgetsFromAnswer() {
    if (answer && grid.includes(answer.tickets) && !budgetPoints.some((p) => p.tickets === answer.tickets))
        budgetPoints.push(summaryOf(answer));
}

function resetBudgets() {
    ++budgetsGeneration;
    if (budgetsEngine) budgetsEngine.terminate();
    budgetsEngine = null;
    budgetPoints = [];
    budgetsProgress.end();
    $('budgets-chart').textContent = '';
    $('budgets-table').textContent = '';
}

async function selectGame(name, text) {
    // The last game's computations are not wanted any more.
    if (answerRequest) cancelAnswer();
    if (simulationRequest) stopSimulation(true);
    settings.game = name;
    settings.gameText = name === 'custom' ? text : '';
    const value = await study.selectGame(name, settings.gameText);
    if (value.error) {
        setError('game-error', `${t.badGame} ${value.error}`);
        $('game-text').setAttribute('aria-invalid', 'true');
        answer = null;
        $('answer').hidden = true;
        resetBudgets();
        return false;
    }
    setError('game-error', '');
    $('game-text').setAttribute('aria-invalid', 'false');
    game = value;
    answer = null;
    simulation = null;
    resetBudgets();
    return true;
}

async function playOneRun() {
    const seed = parseSeed($('run-seed').value);
    setError('run-error', seed === null ? t.badSeed : '');
    if (seed === null) return;
    const value = await study.send({ type: 'run', seed, tickets: simulatorTickets }).reply;
    if (value.cancelled) return;
    if (value.error) {
        setError('run-error', value.error);
        return;
    }
    showRun(value);
}

function validateSimulation() {
    const tickets = validateTickets();
    const most = mostRuns(tickets || simulatorTickets);
    const runs = parseWhole($('runs').value, 1, most);
    const seed = parseSeed($('sim-seed').value);
    setError('runs-error', runs === null ? t.badRuns(most) : seed === null ? t.badSeed : '');
    $('runs').setAttribute('aria-invalid', runs === null ? 'true' : 'false');
    $('sim-seed').setAttribute('aria-invalid', seed === null ? 'true' : 'false');
    return tickets !== null && runs !== null && seed !== null ? { tickets, runs, seed } : null;
}

async function startSimulation() {
    const plan = validateSimulation();
    if (plan === null) return;
    if (simulationRequest) return;
    settings.runs = plan.runs;
    settings.seed = plan.seed;
    settings.tickets = plan.tickets;
    writeAddress();
    simulationProgress.begin(t.working);
    $('simulate').disabled = true;
    const request = study.send({ type: 'simulate', ...plan }, (progress) => {
        if (simulationRequest) simulationRequest.phase = progress.phase;
        if (progress.phase === 'law')
            simulationProgress.update(progress.done, progress.total, t.lawProgress(Math.min(99, Math.floor(progress.done / Math.max(1, progress.total) * 100))));
        else
            simulationProgress.update(progress.done, progress.total, t.runsProgress(progress.done, progress.total));
    });
    simulationRequest = { ...request, phase: 'law' };
    const value = await request.reply;
    simulationProgress.end();
    $('simulate').disabled = false;
    if (simulationRequest && simulationRequest.id === request.id) simulationRequest = null;
    if (value.cancelled) return;
    if (value.error) {
        setError('runs-error', value.error);
        return;
    }
    simulation = value;
    performance.mark('lottery:simulation');
    setDownload('json', value.reportJson, 'application/json');
    setDownload('svg', value.svg || null, 'image/svg+xml');
    $('download-csv').hidden = true;
    setDownload('csv', null);
    showSimulation();
    showDownloads();
}

// Stops the simulation after its part in progress; the report covers the runs completed. With
// `abandon`, or while the exact law it needs is still being computed (which cannot stop itself),
// its result is given up and the worker is started again.
function stopSimulation(abandon) {
    if (!simulationRequest) return;
    if (abandon || simulationRequest.phase !== 'runs') {
        simulationRequest = null;
        study.restart();
        simulationProgress.end();
        $('simulate').disabled = false;
        return;
    }
    study.stop(simulationRequest.id);
}

async function makeCsv() {
    if (!simulation || csvRequest) return;
    const { tickets, completed, seed } = simulation;
    const request = study.send({ type: 'csv', tickets, runs: completed, seed }, (progress) => {
        $('csv-status').textContent = t.csvProgress(progress.done, progress.total);
    });
    csvRequest = request;
    showDownloads();
    const value = await request.reply;
    csvRequest = null;
    $('csv-status').textContent = '';
    showDownloads();
    if (value.cancelled || value.error || !value.blob) return;
    setDownload('csv', value.blob, 'text/csv');
    $('download-csv').hidden = false;
    $('download-csv').focus();
}

// ---- Wiring ----

let answerTimer = null;

function wire() {
    $('settings').addEventListener('submit', (event) => {
        event.preventDefault();
        clearTimeout(answerTimer);
        computeAnswer();
    });
    $('tickets').addEventListener('input', () => {
        clearTimeout(answerTimer);
        if (validateTickets() !== null) answerTimer = setTimeout(computeAnswer, 500);
    });
    $('answer-cancel').addEventListener('click', cancelAnswer);
    $('game').addEventListener('change', async () => {
        const name = $('game').value;
        const entry = games.find((g) => g.name === name);
        $('game-description').textContent = entry ? entry.description : '';
        $('custom-game').hidden = name !== 'custom';
        if (name === 'custom') {
            if (!$('game-text').value) $('game-text').value = games[0].text;
            return;
        }
        if (await selectGame(name, '')) computeAnswer();
    });
    $('use-game').addEventListener('click', async () => {
        if (await selectGame('custom', $('game-text').value)) computeAnswer();
    });
    $('language').addEventListener('click', () => {
        language = language === 'en' ? 'zh-Hant' : 'en';
        settings.chosenLanguage = language;
        writeAddress();
        applyLanguage();
    });
    $('new-run-seed').addEventListener('click', () => {
        $('run-seed').value = randomSeed();
        playOneRun();
    });
    $('play').addEventListener('click', playOneRun);
    $('run-seed').addEventListener('keydown', (event) => {
        if (event.key === 'Enter') playOneRun();
    });
    $('simulate').addEventListener('click', startSimulation);
    for (const id of ['runs', 'sim-seed'])
        $(id).addEventListener('keydown', (event) => {
            if (event.key === 'Enter') startSimulation();
        });
    $('simulation-cancel').addEventListener('click', () => stopSimulation(false));
    $('make-csv').addEventListener('click', makeCsv);
    let resizeTimer = null;
    window.addEventListener('resize', () => {
        clearTimeout(resizeTimer);
        resizeTimer = setTimeout(() => {
            if (answer) showAnswer();
            showBudgets();
        }, 150);
    });
}

// The last replies, for a script that measures the page (scripts/measure_web.sh).
window.lotteryPage = {
    get answer() { return answer; },
    get simulation() { return simulation; },
};

function start() {
    const address = readAddress();
    language = address.lang === 'en' || address.lang === 'zh-Hant' ? address.lang : preferredLanguage(navigator.languages);
    if (address.lang === 'en' || address.lang === 'zh-Hant') settings.chosenLanguage = address.lang;
    t = messages[language];
    if (address.tickets !== null) $('tickets').value = address.tickets;
    if (address.runs !== null) $('runs').value = address.runs;
    $('sim-seed').value = address.seed !== null ? address.seed : randomSeed();
    $('run-seed').value = address.seed !== null ? address.seed : randomSeed();
    wire();
    applyLanguage();
    study = new Engine(async (ready) => {
        games = ready.games;
        grid = ready.grid;
        let name = address.game || 'builtin';
        if (name !== 'custom' && !games.some((g) => g.name === name)) name = 'builtin';
        settings.game = name;
        fillGamePicker();
        $('game').value = name;
        $('custom-game').hidden = name !== 'custom';
        if (name === 'custom') $('game-text').value = address.gameText || games[0].text;
        if (!(await selectGame(name, name === 'custom' ? $('game-text').value : ''))) return;
        if (validateTickets() === null) return;
        await computeAnswer();
        if (!answer) return;
        playOneRun();
        if (address.runs !== null) startSimulation();
    });
}

start();

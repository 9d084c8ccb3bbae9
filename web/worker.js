// The engine's worker: every computation of the page runs here, one request at a time, so the page
// itself never waits. The engine is single-threaded WebAssembly; a long simulation runs in parts,
// and between parts this worker reads its messages, so a stop asked for ends it after the part in
// progress, with the runs completed. A computation that cannot stop itself (an exact law) is
// cancelled by the page, which ends this worker and starts another.
//
// Messages in: {id, type, ...}, type one of game, exact, compare, budget, run, simulate, chart,
// csv; and
// {type: 'stop', id} for a simulation or a CSV under way.
// Messages out: {type: 'ready', games, grid} once; {id, type: 'progress', phase, done, total};
// {id, type: 'result', value} where value is the engine's reply (with `error` when refused), its
// report's JSON text parsed beside it as `report`, for the page to read by key.
//
// A classic worker, not a module: the engine's script is emscripten's factory, which a classic
// worker loads with importScripts.
'use strict';

// The engine's code is fetched and compiled as it arrives, while its script loads: compiling is
// the longer part of a first visit, and a browser caches what it compiled this way.
const compiled = WebAssembly.compileStreaming(fetch('lottery_engine.wasm')).catch(() =>
    // A server that does not say application/wasm: compiled once the whole file is here.
    fetch('lottery_engine.wasm')
        .then((response) => response.arrayBuffer())
        .then((bytes) => WebAssembly.compile(bytes)),
);
importScripts('lottery_engine.js');

function instantiateWasm(imports, receive) {
    compiled
        .then((module) =>
            WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module)),
        )
        .catch((failure) =>
            // Thrown outside the promise, so that the page hears the worker's error.
            setTimeout(() => {
                throw failure;
            }),
        );
    return {};
}

let engine = null;
const ready = createLotteryEngine({ instantiateWasm }).then((module) => {
    engine = module;
    postMessage({
        type: 'ready',
        games: JSON.parse(engine.gamesJson()),
        grid: JSON.parse(engine.budgetGrid()),
    });
});

const queue = [];
const stopped = new Set();
let busy = false;

onmessage = (event) => {
    const message = event.data;
    if (message.type === 'stop') {
        stopped.add(message.id);
        return;
    }
    queue.push(message);
    pump();
};

async function pump() {
    if (busy) return;
    busy = true;
    await ready;
    while (queue.length > 0) {
        const message = queue.shift();
        let value;
        try {
            value = await handle(message);
        } catch (failure) {
            value = { error: String(failure && failure.message ? failure.message : failure) };
        }
        stopped.delete(message.id);
        postMessage({ id: message.id, type: 'result', value });
    }
    busy = false;
}

function progressOf(id, phase) {
    return (done, total) => postMessage({ id, type: 'progress', phase, done, total });
}

// Lets the messages that have arrived in, a stop among them.
function yieldToMessages() {
    return new Promise((resolve) => setTimeout(resolve, 0));
}

// Parts of about a tenth of a second: short enough for a stop and for progress, long enough that
// the pauses between them cost nothing.
const partSeconds = 0.1;

function nextPart(part, seconds, tickets) {
    const scaled = seconds > 0.005 ? Math.floor((part * partSeconds) / seconds) : part * 4;
    return Math.max(1, Math.min(scaled, part * 4, Math.ceil(2e9 / tickets)));
}

async function handle(message) {
    switch (message.type) {
        case 'game':
            return JSON.parse(
                engine.selectGame(message.name, message.text || '', message.terms || {}),
            );
        case 'exact':
            return withReport(engine.exactAnswer(message.tickets, progressOf(message.id, 'law')));
        case 'compare':
            return withReport(
                engine.compareGames(
                    message.terms || {},
                    message.tickets,
                    progressOf(message.id, 'compare'),
                ),
            );
        case 'budget':
            return JSON.parse(engine.budgetPoint(message.tickets));
        case 'run':
            return JSON.parse(engine.oneRun(message.seed, message.tickets));
        case 'simulate':
            return simulate(message);
        case 'chart':
            return JSON.parse(engine.simulationChart(message.width, message.words || {}));
        case 'csv':
            return csv(message);
        default:
            return { error: 'unknown request ' + message.type };
    }
}

async function simulate({ id, tickets, runs, seed }) {
    const started = JSON.parse(engine.startSimulation(tickets, runs, seed, progressOf(id, 'law')));
    if (started.error) return started;
    let done = 0;
    let part = Math.max(1, Math.ceil(2e6 / tickets));
    while (done < runs && !stopped.has(id)) {
        const begin = performance.now();
        done = engine.simulate(part);
        part = nextPart(part, (performance.now() - begin) / 1000, tickets);
        postMessage({ id, type: 'progress', phase: 'runs', done, total: runs });
        await yieldToMessages();
    }
    return withReport(engine.finishSimulation());
}

// The engine's answer, with its report's JSON text parsed beside it.
function withReport(text) {
    const answer = JSON.parse(text);
    if (answer.report_json) answer.report = JSON.parse(answer.report_json);
    return answer;
}

// The CSV of a simulation, made again from its seed: runs are a function of (seed, run).
async function csv({ id, tickets, runs, seed }) {
    const parts = [engine.csvHeader()];
    let done = 0;
    let part = Math.max(1, Math.ceil(2e6 / tickets));
    while (done < runs) {
        if (stopped.has(id)) return { stopped: true };
        const count = Math.min(part, runs - done);
        const begin = performance.now();
        parts.push(engine.csvRows(tickets, seed, done, count));
        done += count;
        part = nextPart(part, (performance.now() - begin) / 1000, tickets);
        postMessage({ id, type: 'progress', phase: 'csv', done, total: runs });
        await yieldToMessages();
    }
    return { blob: new Blob(parts, { type: 'text/csv' }) };
}

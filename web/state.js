// The page's state, in one object: its settings (kept in the address, so that a link reproduces
// it), the engine's workers, and the last replies that the sections show. Each section reads and
// writes its own part; nothing else holds state.
import { messages } from './i18n.js';

export const limits = {
    tickets: 1000000,
    runs: 100000000,
    // The simulation's ceiling: about a minute of this page's speed on an ordinary computer.
    simulatedTickets: 1e10,
    simulatorTickets: 6000,
    seed: (1n << 64n) - 1n,
};

// How prizes are paid: the panel's fields, by the name of lotteryStudy's option that each is
// (and of its address parameter), with the key the engine's request gives it.
export const termFields = [
    { option: 'jackpot', key: 'jackpot' },
    { option: 'cash', key: 'cash' },
    { option: 'tax', key: 'tax' },
    { option: 'tax-free', key: 'tax_free' },
    { option: 'sold', key: 'sold' },
    // "Playing every draw": a box to tick, 'yes' when ticked, as lotteryStudy's --cycle.
    { option: 'cycle', key: 'cycle' },
];

// What the player plays, by the name of lotteryStudy's option (and of the address parameter),
// with the key the engine's request gives it.
export const entryFields = [
    { option: 'system', key: 'system' },
    { option: 'system-second', key: 'system_second' },
    { option: 'lines', key: 'lines' },
    { option: 'share', key: 'share' },
];

// What the page opens on when its address sets nothing: a real game's ticket, bought every week
// for a year. An address that sets anything takes lotteryStudy's defaults for the rest, so that
// a link means what the same options mean to the command.
export const opening = { game: 'powerball', tickets: 1, draws: 52 };
export const commandDefaults = { game: 'builtin', tickets: 6000, draws: 1 };

export const state = {
    language: 'en',
    settings: {
        game: 'builtin',
        gameText: '',
        tickets: 6000,
        draws: 1,
        budget: '', // money for each draw, as typed: it buys the tickets
        years: '', // years of play, as typed: they make the draws
        terms: {}, // key -> the field's text, as the engine's request names it; empty ones left out
        // What the player plays beyond quick picks, as the engine's request names it: system,
        // system_second, lines (rows apart by line feeds), share; empty ones left out.
        entry: {},
        runs: null,
        seed: null,
        language: null, // set when the reader chose one
    },
    study: null, // the engine's worker: the answer, the one run, the simulation and the CSV
    games: [], // the shipped games: [{name, description, text}]
    grid: [], // the budgets' numbers of tickets
    game: null, // the selected game's facts (render::gameJson)
    answerCancelled: false, // the answer shown is not the settings': its successor was cancelled
    applied: null, // the game, its text and terms last selected in the engine, as JSON text
    answer: null, // {report, reportJson, law}: the exact answer shown
    budgets: {
        engine: null, // the curve's own worker, ended once the curve is drawn
        points: [], // entries of the report's budgets, as they come
        generation: 0, // a new game starts a new curve
        error: '',
    },
    comparison: null, // {engine, key: the request as JSON text, reply}: every game side by side
    run: null, // the one run shown
    simulation: null, // {report, reportJson, svg, seconds, fitCells, tickets, seed}
    simulationPhase: null, // 'law' or 'runs' while a simulation is under way
    makingCsv: false,
    downloadUrls: {}, // kind -> the object URL behind its link
};

// The page's words in its language.
export function words() {
    return messages[state.language];
}

// A law whose error bound is missing or not a number has figures that nothing vouches for.
export function hasBound(law) {
    return law !== null && typeof law === 'object' && Number.isFinite(law.error_bound);
}

export function whole(text, lowest, highest) {
    const trimmed = String(text).trim();
    if (!/^\d+$/.test(trimmed)) return null;
    const value = Number(trimmed);
    return value >= lowest && value <= highest ? value : null;
}

// A seed as text (it has 64 bits), or null.
export function seedOf(text) {
    const trimmed = String(text).trim();
    if (!/^\d{1,20}$/.test(trimmed)) return null;
    return BigInt(trimmed) <= limits.seed ? BigInt(trimmed).toString() : null;
}

export function randomSeed() {
    const words = new Uint32Array(2);
    crypto.getRandomValues(words);
    return ((BigInt(words[0]) << 32n) | BigInt(words[1])).toString();
}

export function mostRuns(tickets) {
    return Math.max(1, Math.min(limits.runs, Math.floor(limits.simulatedTickets / tickets)));
}

export function readAddress() {
    const query = new URLSearchParams(location.search);
    const terms = {};
    for (const { option, key } of termFields) if (query.has(option)) terms[key] = query.get(option);
    return {
        terms,
        draws: query.get('draws'),
        tickets: query.get('tickets'),
        budget: query.get('budget'),
        years: query.get('years'),
        // Lines stand in the address apart by ';'.
        entry: Object.fromEntries(
            entryFields
                .filter(({ option }) => query.has(option))
                .map(({ option, key }) => [
                    key,
                    key === 'lines' ? query.get(option).split(';').join('\n') : query.get(option),
                ]),
        ),
        runs: query.get('runs'),
        seed: query.get('seed'),
        game: query.get('game'),
        gameText: query.get('gametext'),
        lang: query.get('lang'),
    };
}

// The terms of the game selected, as the engine's request has them: the panel's and the draws.
export function selectedTerms() {
    const terms = { ...state.settings.terms };
    if (state.settings.draws !== 1) terms.draws = String(state.settings.draws);
    return terms;
}

// Whether the address sets anything of the study, which then starts from lotteryStudy's defaults.
export function addressSetsStudy(address) {
    const keys = ['game', 'gameText', 'tickets', 'draws', 'budget', 'years', 'runs', 'seed'];
    return (
        Object.keys(address.terms).length > 0 ||
        Object.keys(address.entry).length > 0 ||
        keys.some((key) => address[key] !== null)
    );
}

export function writeAddress() {
    const { settings } = state;
    const query = new URLSearchParams();
    if (settings.game !== 'builtin') query.set('game', settings.game);
    if (settings.game === 'custom') query.set('gametext', settings.gameText);
    // A budget and years stand in the address as the player gave them, in place of what they
    // make.
    const own = settings.entry.system || settings.entry.lines;
    if (settings.budget) query.set('budget', settings.budget);
    else if (!own) query.set('tickets', String(settings.tickets));
    for (const { option, key } of entryFields)
        if (settings.entry[key])
            query.set(
                option,
                key === 'lines' ? settings.entry[key].split('\n').join(';') : settings.entry[key],
            );
    if (settings.years) query.set('years', settings.years);
    else if (settings.draws !== 1) query.set('draws', String(settings.draws));
    for (const { option, key } of termFields)
        if (settings.terms[key]) query.set(option, settings.terms[key]);
    if (settings.runs !== null) {
        query.set('runs', String(settings.runs));
        query.set('seed', settings.seed);
    }
    if (settings.language) query.set('lang', settings.language);
    history.replaceState(null, '', `${location.pathname}?${query.toString()}`);
}

// The page: its settings from the address, the engine's worker, the sections wired to the form
// and to each other. Nothing here computes a figure: every number comes from the engine, and is
// only formatted by the page, as lotteryStudy writes it.
import {
    cancelAnswer,
    computeAnswer,
    hideAnswer,
    markStale,
    showAnswer,
    showOdds,
} from './answer.js';
import { resetBudgets, showBudgets } from './budgets.js';
import { compareGames, showComparison } from './compare.js';
import { $, bringIntoView, markScrollingTables, setError } from './dom.js';
import { makeCsv, showDownloads } from './downloads.js';
import { EngineClient } from './engine_client.js';
import { preferredLanguage } from './i18n.js';
import { playOneRun, showRun, showRunWords } from './one_run.js';
import {
    fillGamePicker,
    readEntry,
    readTerms,
    showEntryFields,
    showGameDescription,
    showGameError,
    validateTickets,
    writeEntry,
    writeTerms,
} from './settings.js';
import { showSimulation, startSimulation, stopSimulation } from './simulation.js';
import {
    addressSetsStudy,
    commandDefaults,
    opening,
    randomSeed,
    readAddress,
    state,
    words,
    writeAddress,
} from './state.js';

function applyLanguage() {
    const t = words();
    document.documentElement.lang = state.language;
    for (const element of document.querySelectorAll('[data-i18n]')) {
        const text = t[element.dataset.i18n];
        if (typeof text === 'string') element.textContent = text;
    }
    document.title = t.title;
    const switcher = $('language');
    switcher.textContent = t.language;
    switcher.lang = state.language === 'en' ? 'zh-Hant' : 'en';
    switcher.setAttribute('aria-label', t.languageName);
    fillGamePicker();
    validateTickets();
    showEntryFields();
    showOdds();
    showAnswer();
    showBudgets();
    showComparison();
    showSimulation();
    showRun();
    showRunWords();
    showDownloads();
}

// Selects a game, paid on the terms given; the last game's computations are not wanted any more.
// False when refused.
async function selectGame(name, text, terms) {
    if (state.study.busy('answer')) cancelAnswer();
    stopSimulation({ abandon: true });
    markStale(true);
    state.settings.game = name;
    state.settings.gameText = name === 'custom' ? text : '';
    const value = await state.study.selectGame(name, state.settings.gameText, terms);
    if (value === null) return false;
    showGameError(value.error, value.field);
    state.answer = null;
    state.applied = null;
    resetBudgets();
    if (value.error) {
        state.game = null;
        showOdds();
        hideAnswer();
        return false;
    }
    const { budget, years, system, system_second, lines, share, ...rest } = terms;
    delete rest.draws;
    const entry = { system, system_second, lines, share };
    for (const key of Object.keys(entry)) if (!entry[key] || entry[key] === ' ') delete entry[key];
    state.settings.entry = entry;
    // The draws as the engine made them, from years too; the tickets a budget bought.
    state.settings.draws = value.draws;
    state.settings.budget = budget || '';
    state.settings.years = years || '';
    state.settings.terms = rest;
    if (budget) $('tickets').value = String(value.budget_tickets);
    if (value.entry_lines !== null) $('tickets').value = String(value.entry_lines);
    if (years) $('draws').value = String(value.draws);
    state.applied = JSON.stringify([name, state.settings.gameText, terms]);
    state.game = value;
    state.simulation = null;
    showEntryFields();
    showOdds();
    return true;
}

// The settings as the form has them: the game and its terms selected again when they changed,
// then the answer for the tickets.
async function applySettings() {
    const counts = validateTickets();
    if (counts === null) return;
    const name = $('game').value;
    const text = name === 'custom' ? $('game-text').value : '';
    const terms = readTerms();
    if (counts.draws !== null && counts.draws !== 1) terms.draws = String(counts.draws);
    if (counts.budget) terms.budget = counts.budget;
    if (counts.years) terms.years = counts.years;
    Object.assign(terms, readEntry());
    showComparison();
    if (JSON.stringify([name, text, terms]) !== state.applied)
        if (!(await selectGame(name, text, terms))) return;
    await computeAnswer();
}

function onEnter(id, action) {
    $(id).addEventListener('keydown', (event) => {
        if (event.key === 'Enter') action();
    });
}

function wire() {
    let answerTimer = null;
    $('settings').addEventListener('submit', (event) => {
        event.preventDefault();
        clearTimeout(answerTimer);
        bringIntoView('answer-section');
        applySettings();
    });
    $('entry').addEventListener('change', () => {
        showEntryFields();
        clearTimeout(answerTimer);
        if (validateTickets() !== null) answerTimer = setTimeout(applySettings, 500);
    });
    const typed = ['tickets', 'draws', 'budget', 'years', 'system', 'system-second', 'share'];
    for (const id of [...typed, 'lines'])
        $(id).addEventListener('input', () => {
            clearTimeout(answerTimer);
            if (validateTickets() !== null) answerTimer = setTimeout(applySettings, 500);
        });
    $('answer-cancel').addEventListener('click', cancelAnswer);
    $('compare').addEventListener('click', compareGames);
    $('game').addEventListener('change', () => {
        const name = $('game').value;
        showGameDescription();
        $('custom-game').hidden = name !== 'custom';
        if (name === 'custom') {
            // Your own game starts from the game that was selected.
            const from = state.games.find((game) => game.name === state.settings.game);
            if (from) $('game-text').value = from.text;
            else if (!$('game-text').value) $('game-text').value = state.games[0].text;
            return;
        }
        applySettings();
    });
    $('use-game').addEventListener('click', applySettings);
    $('term-cycle').addEventListener('change', applySettings);
    $('language').addEventListener('click', () => {
        state.language = state.language === 'en' ? 'zh-Hant' : 'en';
        state.settings.language = state.language;
        writeAddress();
        applyLanguage();
    });
    $('new-run-seed').addEventListener('click', () => {
        $('run-seed').value = randomSeed();
        playOneRun();
    });
    $('play').addEventListener('click', playOneRun);
    onEnter('run-seed', playOneRun);
    $('simulate').addEventListener('click', startSimulation);
    onEnter('runs', startSimulation);
    onEnter('sim-seed', startSimulation);
    $('simulation-cancel').addEventListener('click', () => stopSimulation());
    $('make-csv').addEventListener('click', makeCsv);
    let resizeTimer = null;
    window.addEventListener('resize', () => {
        clearTimeout(resizeTimer);
        resizeTimer = setTimeout(markScrollingTables, 150);
    });
    // A chart is drawn for the width its figure has: again whenever that width changes (a phone
    // turned, the table beside it filled in, a window resized).
    let redrawTimer = null;
    const redraw = new ResizeObserver((entries) => {
        const changed = entries.some(
            (entry) =>
                entry.target.dataset.drawnFor &&
                Math.abs(entry.target.clientWidth - Number(entry.target.dataset.drawnFor)) > 1,
        );
        if (!changed) return;
        clearTimeout(redrawTimer);
        redrawTimer = setTimeout(() => {
            showAnswer();
            showBudgets();
            showSimulation();
        }, 100);
    });
    for (const id of [
        'law-chart',
        'pieces-chart',
        'jackpots-chart',
        'budgets-chart',
        'simulation-chart',
    ])
        redraw.observe($(id));
}

// The last replies, for a script that measures the page (scripts/measure_web.sh) and the tests.
window.lotteryPage = {
    get answer() {
        return state.answer;
    },
    get simulation() {
        return state.simulation;
    },
    get budgets() {
        return state.budgets.points;
    },
    get comparison() {
        return state.comparison && state.comparison.reply;
    },
};

// The service worker keeps the site for a visit with the network off (service_worker.js).
function keepForOffline() {
    if (!('serviceWorker' in navigator)) return;
    navigator.serviceWorker
        .register('service_worker.js')
        .catch((failure) => console.warn(`The page cannot be kept for offline use: ${failure}`));
}

function start() {
    const address = readAddress();
    const chosen = address.lang === 'en' || address.lang === 'zh-Hant' ? address.lang : null;
    state.language = chosen || preferredLanguage(navigator.languages);
    state.settings.language = chosen;
    const defaults = addressSetsStudy(address) ? commandDefaults : opening;
    $('tickets').value = address.tickets !== null ? address.tickets : defaults.tickets;
    $('draws').value = address.draws !== null ? address.draws : defaults.draws;
    $('budget').value = address.budget || '';
    $('years').value = address.years || '';
    writeTerms(address.terms);
    writeEntry(address.entry);
    if (address.runs !== null) $('runs').value = address.runs;
    $('sim-seed').value = address.seed !== null ? address.seed : randomSeed();
    $('run-seed').value = address.seed !== null ? address.seed : randomSeed();
    wire();
    state.study = new EngineClient(async (ready) => {
        // Once the engine is here, so that fetching the site again does not delay it.
        keepForOffline();
        state.games = ready.games;
        state.grid = ready.grid;
        // A shipped game's name whatever its case, as lotteryStudy --game takes it; a name that
        // is none is said, and the built-in game shown.
        const asked = address.game || defaults.game;
        const shipped = state.games.find((game) => game.name === asked.toLowerCase());
        let name = shipped ? shipped.name : 'builtin';
        if (asked.toLowerCase() === 'custom') name = 'custom';
        const unknown = name === 'builtin' && asked.toLowerCase() !== 'builtin';
        state.settings.game = name;
        fillGamePicker();
        $('game').value = name;
        $('custom-game').hidden = name !== 'custom';
        if (name === 'custom') $('game-text').value = address.gameText || state.games[0].text;
        if (validateTickets() === null) return;
        await applySettings();
        if (unknown) setError('game-error', words().unknownGame(asked));
        if (!state.answer) return;
        playOneRun();
        if (address.runs !== null) startSimulation();
    });
    applyLanguage();
}

start();

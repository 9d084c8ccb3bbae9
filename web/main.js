// The page: its settings from the address, the engine's worker, the sections wired to the form
// and to each other. Nothing here computes a figure: every number comes from the engine, and is
// only formatted by the page, as lotteryStudy writes it.
import { cancelAnswer, computeAnswer, hideAnswer, showAnswer } from './answer.js';
import { resetBudgets, showBudgets } from './budgets.js';
import { $ } from './dom.js';
import { makeCsv, showDownloads } from './downloads.js';
import { EngineClient } from './engine_client.js';
import { preferredLanguage } from './i18n.js';
import { playOneRun, showRun } from './one_run.js';
import { fillGamePicker, showGameDescription, showGameError, validateTickets } from './settings.js';
import { showSimulation, startSimulation, stopSimulation } from './simulation.js';
import { randomSeed, readAddress, state, words, writeAddress } from './state.js';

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
    showAnswer();
    showBudgets();
    showSimulation();
    showRun();
    showDownloads();
}

// Selects a game; the last game's computations are not wanted any more. False when refused.
async function selectGame(name, text) {
    if (state.study.busy('answer')) cancelAnswer();
    stopSimulation({ abandon: true });
    state.settings.game = name;
    state.settings.gameText = name === 'custom' ? text : '';
    const value = await state.study.selectGame(name, state.settings.gameText);
    if (value === null) return false;
    showGameError(value.error);
    state.answer = null;
    resetBudgets();
    if (value.error) {
        hideAnswer();
        return false;
    }
    state.game = value;
    state.simulation = null;
    return true;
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
        computeAnswer();
    });
    $('tickets').addEventListener('input', () => {
        clearTimeout(answerTimer);
        if (validateTickets() !== null) answerTimer = setTimeout(computeAnswer, 500);
    });
    $('answer-cancel').addEventListener('click', cancelAnswer);
    $('game').addEventListener('change', async () => {
        const name = $('game').value;
        showGameDescription();
        $('custom-game').hidden = name !== 'custom';
        if (name === 'custom') {
            if (!$('game-text').value) $('game-text').value = state.games[0].text;
            return;
        }
        if (await selectGame(name, '')) computeAnswer();
    });
    $('use-game').addEventListener('click', async () => {
        if (await selectGame('custom', $('game-text').value)) computeAnswer();
    });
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
        resizeTimer = setTimeout(() => {
            showAnswer();
            showBudgets();
        }, 150);
    });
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
};

function start() {
    const address = readAddress();
    const chosen = address.lang === 'en' || address.lang === 'zh-Hant' ? address.lang : null;
    state.language = chosen || preferredLanguage(navigator.languages);
    state.settings.language = chosen;
    if (address.tickets !== null) $('tickets').value = address.tickets;
    if (address.runs !== null) $('runs').value = address.runs;
    $('sim-seed').value = address.seed !== null ? address.seed : randomSeed();
    $('run-seed').value = address.seed !== null ? address.seed : randomSeed();
    wire();
    state.study = new EngineClient(async (ready) => {
        state.games = ready.games;
        state.grid = ready.grid;
        let name = address.game || 'builtin';
        if (name !== 'custom' && !state.games.some((game) => game.name === name)) name = 'builtin';
        state.settings.game = name;
        fillGamePicker();
        $('game').value = name;
        $('custom-game').hidden = name !== 'custom';
        if (name === 'custom') $('game-text').value = address.gameText || state.games[0].text;
        if (!(await selectGame(name, name === 'custom' ? $('game-text').value : ''))) return;
        if (validateTickets() === null) return;
        await computeAnswer();
        if (!state.answer) return;
        playOneRun();
        if (address.runs !== null) startSimulation();
    });
    applyLanguage();
}

start();

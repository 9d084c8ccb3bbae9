// "Which game gives most back?": every shipped game side by side, with the form's tickets or
// budget (in each game's own money), its draws or years, and the panel's cash value and tax;
// each game keeps its own jackpot and prizes. Computed in a worker of its own, ended once the
// table is filled, so that the answer and the runs go on meanwhile.
import { chanceCell } from './answer.js';
import { $, Progress, bringIntoView, fillTable, setError } from './dom.js';
import { EngineClient } from './engine_client.js';
import { gameTitle, readTerms, validateTickets } from './settings.js';
import { state, words } from './state.js';

const progress = new Progress('compare', 'compare');

// What the comparison takes of the form, as the engine's request names it; null when the
// tickets or draws are wrong (the form says why).
function request() {
    const counts = validateTickets();
    if (counts === null) return null;
    const panel = readTerms();
    const terms = {};
    for (const key of ['cash', 'tax']) if (panel[key]) terms[key] = panel[key];
    if (counts.budget) terms.budget = counts.budget;
    if (counts.years) terms.years = counts.years;
    else if (counts.draws !== 1) terms.draws = String(counts.draws);
    return { type: 'compare', terms, tickets: counts.tickets || 1 };
}

export async function compareGames() {
    const message = request();
    if (message === null) return;
    const t = words();
    if (state.comparison && state.comparison.engine) state.comparison.engine.end();
    const engine = new EngineClient();
    const comparison = { engine, key: JSON.stringify(message), reply: null };
    state.comparison = comparison;
    setError('compare-error', '');
    bringIntoView('compare-section');
    progress.begin(t.working);
    const reply = await engine.request('compare', message, {
        progress: ({ done, total }) =>
            progress.update(done, total, t.compareProgress(Math.floor((done / total) * 100))),
    });
    engine.end();
    if (state.comparison !== comparison) return;
    comparison.engine = null;
    progress.end();
    comparison.reply = reply;
    showComparison();
    performance.mark('lottery:compare');
}

export function showComparison() {
    const comparison = state.comparison;
    $('comparison').hidden = !comparison || !comparison.reply;
    if (!comparison || !comparison.reply) return;
    const t = words();
    const { reply } = comparison;
    if (reply.error) {
        $('comparison').hidden = true;
        setError('compare-error', `${t.termName[reply.field] || ''}: ${reply.error}`);
        return;
    }
    const current = request();
    const stale = current !== null && JSON.stringify(current) !== comparison.key;
    $('comparison').classList.toggle('stale', stale);
    const title = (name) => {
        const entry = state.games.find((game) => game.name === name);
        return entry ? gameTitle(entry) : name;
    };
    const rows = reply.rows
        .filter((row) => row.view)
        .map(({ game, view }) => [
            title(game),
            view.tickets,
            view.draws,
            view.stake,
            view.back,
            view.share,
            chanceCell(view.any_prize, t),
            chanceCell(view.stake_back, t),
            chanceCell(view.top_prize, t),
            view.break_even === null ? '–' : view.break_even || t.never,
        ]);
    fillTable('compare-table', t.compareTable, t.compareColumns, rows);
    const { best } = reply;
    $('compare-best').textContent = best.back
        ? t.compareBest(title(best.back), title(best.any_prize), title(best.stake_back))
        : '';
    const list = $('compare-left-out');
    list.textContent = '';
    for (const row of reply.rows.filter((r) => r.problem)) {
        const item = document.createElement('li');
        item.textContent = t.compareLeftOut(title(row.game), row.problem);
        list.append(item);
    }
}

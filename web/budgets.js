// "What the budget changes": P(return >= stake), the median ROI and its 5-95% band for numbers of
// tickets from 1 to a million, each point drawn as it comes, computed by workers of their own, one
// per core, that are ended once the curve is drawn (a million tickets' law holds 80 MB).
import { budgetsChart, chartWidth } from './charts.js';
import { $, Progress, fillTable, setError, showChart } from './dom.js';
import { EnginePool, workersFor } from './engine_client.js';
import { hasBound, limits, selectedTerms, state, words } from './state.js';

const progress = new Progress('budgets', 'compute');

// The curve's numbers of tickets in each draw: those within the most tickets in all the draws.
function grid() {
    return state.grid.filter((tickets) => tickets * state.settings.draws <= limits.tickets);
}

function addPoint(point) {
    const { points } = state.budgets;
    if (grid().includes(point.tickets) && !points.some((p) => p.tickets === point.tickets))
        points.push(point);
}

// The answer's own law is a point of the curve: the report's entry for it.
function answerPoint() {
    const { report, view } = state.answer;
    const { exact } = report;
    return {
        tickets: report.tickets,
        stake: report.stake,
        p_return_at_least_stake: exact.p_return_at_least_stake,
        p_top_prize: exact.p_top_prize,
        quantiles: exact.quantiles,
        error_bound: exact.error_bound,
        view: view.budget,
    };
}

// Waits while the reader's own answer or runs are computed, which then have the other core to
// themselves; false once the curve is not wanted any more.
async function waitForReader(generation) {
    while (state.study.busy('answer') || state.study.busy('simulation')) {
        if (generation !== state.budgets.generation) return false;
        await new Promise((resolve) => setTimeout(resolve, 200));
    }
    return generation === state.budgets.generation;
}

export async function startBudgets() {
    const budgets = state.budgets;
    // The curve is of quick picks: an entry of the player's own is no point of it.
    if (state.answer && state.answer.view.entry.kind === 'quick_picks') addPoint(answerPoint());
    if (budgets.engine || budgets.points.length === grid().length) {
        showBudgets();
        return;
    }
    const generation = ++budgets.generation;
    // A worker for each core: the reader's own answer and runs go first (waitForReader), so the
    // curve may take every core the browser offers. One worker draws the curve from its smallest
    // budget up, the others from its largest down, which take the longest.
    const engine = new EnginePool(workersFor(4));
    budgets.engine = engine;
    const selected = await engine.selectGame(
        state.settings.game,
        state.settings.gameText,
        selectedTerms(),
    );
    if (!selected || selected.error || generation !== budgets.generation) return;
    const all = grid();
    const order = all.filter((tickets) => !budgets.points.some((p) => p.tickets === tickets));
    const computing = new Set();
    const tell = () => {
        const done = budgets.points.length;
        const now = [...computing].sort((a, b) => a - b);
        progress.update(
            done,
            all.length,
            words().budgetsProgress(done, all.length, now, engine.size),
        );
    };
    let wanted = true;
    progress.begin(words().working);
    await engine.each(
        order,
        async (client, tickets) => {
            if (!(await waitForReader(generation))) return null;
            const known = budgets.points.find((p) => p.tickets === tickets);
            if (known) return known;
            computing.add(tickets);
            tell();
            const point = await client.request('budget', { type: 'budget', tickets });
            computing.delete(tickets);
            return point;
        },
        (tickets, point) => {
            if (generation !== budgets.generation || point === null) {
                wanted = false;
                return false;
            }
            if (point.error || (!point.out_of_reach && !hasBound(point))) {
                budgets.error = words().budgetsFailed(
                    tickets,
                    point.error || words().lawWithoutBound,
                );
                showBudgets();
                return false;
            }
            addPoint(point);
            showBudgets();
            tell();
            return true;
        },
    );
    if (!wanted) return;
    progress.end();
    performance.mark('lottery:budgets');
    engine.end();
    if (budgets.engine === engine) budgets.engine = null;
}

export function resetBudgets() {
    const budgets = state.budgets;
    ++budgets.generation;
    if (budgets.engine) budgets.engine.end();
    budgets.engine = null;
    budgets.points = [];
    budgets.error = '';
    progress.end();
    $('budgets-chart').textContent = '';
    $('budgets-table').textContent = '';
    setError('budgets-error', '');
}

export function showBudgets() {
    if (!state.answer) return;
    const t = words();
    const budgets = state.budgets;
    const all = budgets.points.toSorted((a, b) => a.tickets - b.tickets);
    // A law out of reach is a row of its own, and is said why under the table, never drawn.
    const points = all.filter((p) => !p.out_of_reach);
    const unreached = all.filter((p) => p.out_of_reach);
    const reasons = [...new Set(unreached.map((p) => p.out_of_reach))].map((reason) =>
        t.budgetsOutOfReach(
            unreached.filter((p) => p.out_of_reach === reason).map((p) => p.tickets),
            reason,
        ),
    );
    setError('budgets-error', [budgets.error, ...reasons].filter(Boolean).join(' '));
    const roi = state.answer.report.exact.roi_percent;
    // The curve's bound: that of its least certain point.
    const bound = points.reduce((most, p) => (p.error_bound > most.error_bound ? p : most), {
        error_bound: 0,
        view: { bound: '0' },
    });
    const roiText = state.answer.view.roi;
    const svg = budgetsChart(points, roi, roiText, chartWidth($('budgets-chart')), t);
    showChart('budgets-chart', svg, t.chartBound(bound.view.bound));
    const chance = ({ figure, one_in: oneIn }) =>
        oneIn ? `${figure} (${t.oneIn(oneIn)})` : figure;
    const rows = all.map(({ out_of_reach: unreached, view }) =>
        unreached
            ? [view.tickets, view.stake, t.outOfReach, '', '', '', '']
            : [
                  view.tickets,
                  view.stake,
                  chance(view.p_at_least),
                  view.median_roi,
                  `${view.band[0]} – ${view.band[1]}`,
                  chance(view.p_top),
                  view.bound,
              ],
    );
    const topPrize = t.topPrize(state.game ? state.game.top_prizes_text : '');
    const head = [
        t.ticketsColumn,
        t.stake,
        t.budgetsChance,
        t.medianRoi,
        t.roiBand,
        topPrize,
        t.boundColumn,
    ];
    fillTable('budgets-table', t.budgetsTable, head, rows);
}

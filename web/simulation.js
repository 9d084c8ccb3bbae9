// "Many runs": K runs of the reader's tickets simulated in parts, with progress and a stop, then
// the engine's own SVG histogram with the exact expectation marked, the figures against the exact
// ones, and the two chi-square tests.
import { tierName } from './answer.js';
import { chartWidth } from './charts.js';
import {
    $,
    Progress,
    fillFigures,
    fillTable,
    markScrollingTables,
    setError,
    showChart,
} from './dom.js';
import { offerReport, showDownloads } from './downloads.js';
import { validateTickets } from './settings.js';
import { limits, mostRuns, seedOf, state, whole, words, writeAddress } from './state.js';

const progress = new Progress('simulation', 'simulate');

function validateSimulation() {
    const t = words();
    const counts = validateTickets();
    const tickets = counts ? counts.tickets : null;
    const most = mostRuns(counts ? tickets * counts.draws : limits.simulatorTickets);
    const runs = whole($('runs').value, 1, most);
    const seed = seedOf($('sim-seed').value);
    setError('runs-error', runs === null ? t.badRuns(most) : seed === null ? t.badSeed : '');
    $('runs').setAttribute('aria-invalid', runs === null ? 'true' : 'false');
    $('sim-seed').setAttribute('aria-invalid', seed === null ? 'true' : 'false');
    return tickets !== null && runs !== null && seed !== null ? { tickets, runs, seed } : null;
}

// The simulation has ended, or was given up: its button is back, and the keyboard with it.
function finished() {
    state.simulationPhase = null;
    $('simulate').disabled = false;
    progress.end();
}

export async function startSimulation() {
    const plan = validateSimulation();
    if (plan === null || state.simulationPhase !== null) return;
    Object.assign(state.settings, { runs: plan.runs, seed: plan.seed, tickets: plan.tickets });
    writeAddress();
    const t = words();
    progress.begin(t.working);
    $('simulate').disabled = true;
    state.simulationPhase = 'law';
    const value = await state.study.request(
        'simulation',
        { type: 'simulate', ...plan },
        {
            progress: (p) => {
                state.simulationPhase = p.phase;
                const share = Math.min(99, Math.floor((p.done / Math.max(1, p.total)) * 100));
                const text =
                    p.phase === 'law'
                        ? words().lawProgress(share)
                        : words().runsProgress(p.done, p.total);
                progress.update(p.done, p.total, text);
            },
            abandoned: finished,
        },
    );
    if (value === null) return;
    finished();
    if (value.error) {
        setError('runs-error', value.error);
        return;
    }
    const svgUrl = offerReport(value.report_json, value.svg).svg;
    state.simulation = {
        report: value.report,
        reportJson: value.report_json,
        svgUrl,
        view: value.view,
        chart: null,
        tickets: plan.tickets,
        seed: plan.seed,
    };
    performance.mark('lottery:simulation');
    showSimulation();
    showDownloads();
}

// Stops the simulation after its part in progress; the report covers the runs completed. With
// `abandon`, or while the exact law it needs is still being computed (which cannot stop itself),
// its result is given up and the worker is started again.
export function stopSimulation({ abandon = false } = {}) {
    if (state.simulationPhase === null) return;
    if (abandon || state.simulationPhase !== 'runs') state.study.end({ restart: true });
    else state.study.stop('simulation');
}

function fitText(t, what, fit, unit, tooFew) {
    if (fit === null) return t.fitTooFew(what, tooFew);
    const { statistic, df, cells, p } = fit;
    return t.fitLine(what, { statistic, df, cells, unit, p });
}

function figures(report, view, t) {
    const runs = report.simulation;
    const entries = [[t.runsLabel, t.runsDone(view.completed, view.asked)]];
    if (runs.completed === 0) return entries;
    const confidence = view.ci ? `${t.confidence(view.ci[0], view.ci[1])}; ` : '';
    const rare = view.rare;
    const names = rare
        ? rare.tiers.map((number) => {
              const tier = state.game && state.game.tiers.find((entry) => entry.tier === number);
              return tier ? tierName(tier) : String(number);
          })
        : [];
    entries.push([
        t.meanRoi,
        `${view.mean_roi} (${confidence}${t.exact} ${view.exact_roi})`,
        rare ? t.noInterval({ ...rare, names, exact: view.exact_roi }) : null,
    ]);
    const simulatedSpread = view.roi_sd ? t.spread(view.roi_sd) : '—';
    entries.push([t.roiSd, `${simulatedSpread} (${t.exact} ${t.spread(view.exact_roi_sd)})`]);
    // A game whose table takes any number of winners refuses no run.
    if (state.game && state.game.limited)
        entries.push([
            t.refusedRuns,
            `${view.refused} (${t.expectedCount(view.expected_refused)})`,
        ]);
    entries.push([
        t.shareAtLeastStake,
        `${view.at_least} (${view.share_at_least}; ${t.exact} ${view.exact_share})`,
    ]);
    if (view.speed !== null) entries.push([t.speedLabel, t.speed(view.speed)]);
    return entries;
}

// The chart of the runs, the engine's own (lotteryStudy --svg draws the same), drawn for the
// figure's width and in the page's words; asked of the engine again when either changes.
async function showRunsChart(simulation, t) {
    const width = chartWidth($('simulation-chart'));
    const key = `${width} ${state.language}`;
    const bound = t.chartBound(simulation.view.bound);
    if (simulation.chart && simulation.chart.key === key) {
        showChart('simulation-chart', simulation.chart.svg, bound);
        return;
    }
    const { view } = simulation;
    const chartWords = t.runsChartWords(view.completed, view.tickets, view.stake);
    const reply = await state.study.request('chart', { type: 'chart', width, words: chartWords });
    if (!reply || reply.error || state.simulation !== simulation) return;
    simulation.chart = { key, svg: reply.svg };
    showChart('simulation-chart', reply.svg, bound);
}

export function showSimulation() {
    const simulation = state.simulation;
    if (!simulation) return;
    const t = words();
    const { report, view } = simulation;
    const runs = report.simulation;
    $('simulation').hidden = false; // first, so that the chart takes the width it has
    fillFigures('simulation-figures', figures(report, view, t));
    const fit = $('simulation-fit');
    fit.textContent = '';
    if (runs.completed > 0) {
        const lines = [
            fitText(t, t.fitTiers, view.tier_fit, t.cellsTiers, t.tooFewTickets),
            fitText(t, t.fitReturns, view.return_fit, t.cellsReturns, t.tooFewRuns),
        ];
        for (const line of lines) {
            const item = document.createElement('li');
            item.textContent = line;
            fit.append(item);
        }
        showRunsChart(simulation, t);
        const rows = view.histogram.map((row) => [row.label, row.runs, row.expected]);
        fillTable(
            'histogram-table',
            t.histogramTable,
            ['ROI', t.runsColumn, t.expectedColumn],
            rows,
        );
    }
    markScrollingTables();
}

export function hideSimulation() {
    $('simulation').hidden = true;
}

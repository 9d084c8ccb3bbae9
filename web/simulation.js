// "Many runs": K runs of the reader's tickets simulated in parts, with progress and a stop, then
// the engine's own SVG histogram with the exact expectation marked, the figures against the exact
// ones, and the two chi-square tests.
import { chartWidth, runsChart } from './charts.js';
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
import { boundText, fixed, percent } from './format.js';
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
        seconds: value.seconds,
        fitCells: value.fit_cells,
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

function fitText(t, what, test, cells, unit, tooFew) {
    if (!(test.df > 0)) return t.fitTooFew(what, tooFew);
    const statistic = fixed(test.statistic, 2);
    return t.fitLine(what, { statistic, df: test.df, cells, unit, p: fixed(test.p_value, 3) });
}

function figures(report, seconds, t) {
    const { exact } = report;
    const runs = report.simulation;
    const entries = [[t.runsLabel, t.runsDone(runs.completed, runs.runs)]];
    if (runs.completed === 0) return entries;
    const interval = runs.roi_ci95_percent;
    const confidence = interval
        ? `${t.confidence(percent(interval[0]), percent(interval[1]))}; `
        : '';
    entries.push([
        t.meanRoi,
        `${percent(runs.roi_percent)} (${confidence}${t.exact} ${percent(exact.roi_percent)})`,
    ]);
    const spread = runs.roi_sd_percent === null ? '—' : fixed(runs.roi_sd_percent, 2);
    entries.push([t.roiSd, `${spread} (${t.exact} ${fixed(exact.roi_sd_percent, 2)})`]);
    // A game whose table takes any number of winners refuses no run.
    if (state.game && state.game.limited) {
        const expectedRefused = t.expectedCount(fixed(runs.expected_refused_runs, 2));
        entries.push([t.refusedRuns, `${runs.refused_runs} (${expectedRefused})`]);
    }
    const share = fixed((runs.runs_at_least_stake / runs.completed) * 100, 4);
    const exactShare = fixed(exact.p_return_at_least_stake * 100, 4);
    entries.push([
        t.shareAtLeastStake,
        `${runs.runs_at_least_stake} (${share}%; ${t.exact} ${exactShare}%)`,
    ]);
    if (seconds > 0)
        entries.push([
            t.speedLabel,
            t.speed(fixed((runs.completed * report.tickets) / seconds / 1e6, 0)),
        ]);
    return entries;
}

export function showSimulation() {
    const simulation = state.simulation;
    if (!simulation) return;
    const t = words();
    const { report } = simulation;
    const runs = report.simulation;
    $('simulation').hidden = false; // first, so that the chart takes the width it has
    fillFigures('simulation-figures', figures(report, simulation.seconds, t));
    const fit = $('simulation-fit');
    fit.textContent = '';
    if (runs.completed > 0) {
        const cells = simulation.fitCells;
        const lines = [
            fitText(t, t.fitTiers, runs.tier_fit, cells.tiers, t.cellsTiers, t.tooFewTickets),
            fitText(t, t.fitReturns, runs.return_fit, cells.returns, t.cellsReturns, t.tooFewRuns),
        ];
        for (const line of lines) {
            const item = document.createElement('li');
            item.textContent = line;
            fit.append(item);
        }
        const h = runs.histogram;
        const chart = runsChart(h, report.exact.roi_percent, chartWidth($('simulation-chart')), t);
        showChart('simulation-chart', chart, t.chartBound(boundText(report.exact.error_bound)));
        const roiText = (roi) => percent(roi, h.bin_width_percent >= 1 ? 0 : 1);
        const expected = (x) => fixed(x, 1);
        const rows = [
            [
                `< ${roiText(h.below.to_percent)}`,
                String(h.below.runs),
                expected(h.below.expected_runs),
            ],
        ];
        for (const bin of h.bins)
            rows.push([
                `${roiText(bin.from_percent)} – ${roiText(bin.to_percent)}`,
                String(bin.runs),
                expected(bin.expected_runs),
            ]);
        rows.push([
            `≥ ${roiText(h.above.from_percent)}`,
            String(h.above.runs),
            expected(h.above.expected_runs),
        ]);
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

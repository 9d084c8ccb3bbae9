// "Your tickets": the exact answer for the number of tickets asked for, its figures and words,
// the law drawn in bins of ROI and as its top-prize pieces, the quantiles and the tiers' odds.
import { chartWidth, lawChart, piecesChart, quantileAt } from './charts.js';
import { $, Progress, fillFigures, fillTable, setError, showChart } from './dom.js';
import { offerReport, showDownloads } from './downloads.js';
import {
    boundText,
    fixed,
    formatE,
    formatG,
    moneyText,
    oneInNumber,
    percent,
    probabilityText,
} from './format.js';
import { startBudgets } from './budgets.js';
import { hideSimulation, stopSimulation } from './simulation.js';
import { validateTickets } from './settings.js';
import { hasBound, state, words, writeAddress } from './state.js';

const progress = new Progress('answer', 'compute');

export function cancelAnswer() {
    if (!state.study.busy('answer')) return;
    // An exact law cannot stop itself: its worker is ended, and a new one started.
    state.study.end({ restart: true });
    setError('answer-error', words().cancelled);
}

export async function computeAnswer() {
    const tickets = validateTickets();
    if (tickets === null) return;
    if (state.study.busy('answer')) state.study.end({ restart: true });
    stopSimulation({ abandon: true });
    state.settings.tickets = tickets;
    writeAddress();
    setError('answer-error', '');
    progress.begin(words().working);
    performance.mark('lottery:answer-asked');
    const value = await state.study.request(
        'answer',
        { type: 'exact', tickets },
        {
            progress: (p) => {
                const done = Math.min(99, Math.floor((p.done / Math.max(1, p.total)) * 100));
                progress.update(p.done, p.total, words().lawProgress(done));
            },
            abandoned: () => progress.end(),
        },
    );
    if (value === null) return;
    progress.end();
    if (value.error) {
        setError('answer-error', value.error);
        return;
    }
    if (!hasBound(value.report.exact)) {
        setError('answer-error', words().lawWithoutBound);
        return;
    }
    state.answer = { report: value.report, reportJson: value.report_json, law: value.law };
    performance.mark('lottery:answer');
    state.simulation = null;
    hideSimulation();
    offerReport(value.report_json, null);
    showAnswer();
    showDownloads();
    startBudgets();
}

function pieceLabel(piece, law, t) {
    if (!piece.top_prize_counts) return percent(piece.mean_roi_percent);
    const parts = [];
    piece.top_prize_counts.forEach((count, i) => {
        if (count > 0) parts.push(`${count} × ${law.top_prizes[i].names.join('/')}`);
    });
    return parts.length > 0 ? parts.join(' + ') : t.noTopPrize;
}

function showFigures(exact, t) {
    const { game } = state;
    const stake = moneyText(state.answer.report.stake, game.currency);
    const roi = percent(exact.roi_percent);
    const median = percent(quantileAt(exact.quantiles, 0.5).roi_percent);
    const chance = (p) => probabilityText(p, t.oneIn);
    const entries = [
        [t.stake, stake],
        [t.expectedReturn, `${fixed(exact.expected_return, 2)} (${t.roi} ${roi})`],
        [t.atLeastStake, chance(exact.p_return_at_least_stake)],
        [t.topPrize(game.top_prizes_text), chance(exact.p_top_prize)],
    ];
    if (game.limited) entries.push([t.refused, formatE(exact.p_refused)]);
    entries.push([t.medianRoi, median]);
    fillFigures('answer-figures', entries);
    const atLeast = exact.p_return_at_least_stake;
    let text = t.words({
        stake,
        expected: fixed(exact.expected_return, 2),
        roi,
        median,
        q5: percent(quantileAt(exact.quantiles, 0.05).roi_percent),
        q95: percent(quantileAt(exact.quantiles, 0.95).roi_percent),
        p: formatG(atLeast),
        oneIn: atLeast > 0 ? t.oneIn(oneInNumber(atLeast)) : '0',
        top:
            state.answer.law.top_prizes.map((top) => top.names.join('/')).join(', ') ||
            game.top_prizes_text,
        pTop: chance(exact.p_top_prize),
    });
    if (game.limited) text += t.wordsRefused(formatE(exact.p_refused));
    $('answer-words').textContent = `${text} ${t.errorBound(boundText(exact.error_bound))}`;
}

function showLaw(exact, law, t) {
    const bound = t.chartBound(boundText(exact.error_bound));
    const bins = law.bins;
    showChart('law-chart', lawChart(bins, exact, chartWidth($('law-chart')), t), bound);
    const roiText = (roi) => percent(roi, bins.bin_width_percent >= 1 ? 0 : 1);
    const rows = [[`< ${roiText(bins.below.to_percent)}`, '', formatG(bins.below.probability, 4)]];
    for (const bin of bins.bins)
        rows.push([
            roiText(bin.from_percent),
            roiText(bin.to_percent),
            formatG(bin.probability, 4),
        ]);
    rows.push([`≥ ${roiText(bins.above.from_percent)}`, '', formatG(bins.above.probability, 4)]);
    fillTable('law-table', t.lawTable, [t.roiFrom, t.roiTo, t.probability], rows);

    const pieces = law.pieces.map((piece) => ({
        label: pieceLabel(piece, law, t),
        weight: piece.probability,
        weightText: formatG(piece.probability, 3),
        meanRoi: piece.mean_roi_percent,
        share: piece.roi_share_percent,
    }));
    if (law.rest.probability > 0) {
        const rest = law.rest;
        const weightText = formatG(rest.probability, 3);
        pieces.push({
            label: t.otherPieces,
            weight: rest.probability,
            weightText,
            meanRoi: NaN,
            share: rest.roi_share_percent,
        });
    }
    showChart('pieces-chart', piecesChart(pieces, chartWidth($('pieces-chart')), t), bound);
    const pieceRows = pieces.map((row) => {
        const meanRoi = Number.isNaN(row.meanRoi) ? '' : percent(row.meanRoi);
        return [row.label, formatG(row.weight), meanRoi, fixed(row.share, 2)];
    });
    pieceRows.push([t.roi, '', '', fixed(exact.roi_percent, 2)]);
    fillTable(
        'pieces-table',
        t.piecesTable,
        [t.piece, t.pieceProbability, t.pieceMeanRoi, t.pieceShare],
        pieceRows,
    );
}

function showTables(report, t) {
    const { exact, tickets } = report;
    const quantileRows = exact.quantiles.map((q) => [
        `${Math.round(q.p * 100)}%`,
        String(q.return),
        percent(q.roi_percent),
    ]);
    fillTable(
        'quantiles-table',
        t.quantilesTable,
        [t.quantileP, t.quantileReturn, 'ROI'],
        quantileRows,
    );
    // Prizes first, no prize last, as lotteryStudy lists them.
    const all = state.game.all_tickets;
    const tiers = exact.tiers.toSorted((a, b) => (a.tier === 0) - (b.tier === 0));
    const rows = tiers.map((tier) => {
        const winning = tier.winning_tickets;
        let odds = '';
        if (tier.tier !== 0)
            odds = t.oneIn(all % winning === 0 ? String(all / winning) : fixed(all / winning, 2));
        const name = tier.tier === 0 ? t.none : tier.name;
        return [
            String(tier.tier),
            name,
            String(tier.prize),
            String(winning),
            odds,
            fixed(tickets * tier.probability, 6),
        ];
    });
    const head = [t.tier, t.tierName, t.prize, t.winningTickets, t.odds, t.expectedInRun];
    fillTable('tiers-table', t.tiersTable, head, rows);
}

export function showAnswer() {
    if (!state.answer) return;
    const t = words();
    $('answer').hidden = false; // first, so that the charts take the width they have
    const { report, law } = state.answer;
    showFigures(report.exact, t);
    showLaw(report.exact, law, t);
    showTables(report, t);
}

export function hideAnswer() {
    state.answer = null;
    $('answer').hidden = true;
}

// "Your tickets": the exact answer for the number of tickets asked for, its figures and words,
// the law drawn in bins of ROI and as its top-prize pieces, the quantiles and the tiers' odds.
import { chartWidth, lawChart, piecesChart, quantileAt } from './charts.js';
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
import {
    amountColumn,
    amountDecimals,
    boundText,
    fixed,
    formatE,
    formatG,
    grouped,
    moneyIn,
    oneInGrouped,
    percent,
    probabilityText,
} from './format.js';
import { startBudgets } from './budgets.js';
import { hideSimulation, stopSimulation } from './simulation.js';
import { gameTitle, validateTickets } from './settings.js';
import { hasBound, state, words, writeAddress } from './state.js';

const progress = new Progress('answer', 'compute');

// While a new answer is computed, the one shown is marked out of date; so it stays when that
// computation is cancelled, since the settings (and the address) are no longer the answer's.
export function markStale(stale) {
    const outOfDate = stale || state.answerCancelled;
    const note = state.answerCancelled ? 'cancelledNote' : 'staleNote';
    for (const id of ['answer', 'answer-more']) {
        $(id).classList.toggle('stale', outOfDate);
        $(id).setAttribute('aria-busy', stale ? 'true' : 'false');
    }
    const element = document.querySelector('#answer .stale-note');
    element.dataset.i18n = note;
    element.textContent = words()[note];
}

export function cancelAnswer() {
    if (!state.study.busy('answer')) return;
    // An exact law cannot stop itself: its worker is ended, and a new one started.
    state.study.end({ restart: true });
    state.answerCancelled = state.answer !== null;
    markStale(false);
    setError('answer-error', words().cancelled);
}

export async function computeAnswer() {
    const counts = validateTickets();
    if (counts === null) return;
    const { tickets } = counts;
    if (state.study.busy('answer')) state.study.end({ restart: true });
    stopSimulation({ abandon: true });
    state.settings.tickets = tickets;
    writeAddress();
    setError('answer-error', '');
    state.answerCancelled = false;
    markStale(true);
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
            abandoned: () => {
                progress.end();
                markStale(false);
            },
        },
    );
    if (value === null) return;
    progress.end();
    if (value.error || !hasBound(value.report.exact)) {
        setError('answer-error', value.error || words().lawWithoutBound);
        hideAnswer();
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

// A tier's name in the page's language: a built-in game's English name, with its own Chinese
// beside it on the Chinese page.
function tierName(tier) {
    if (!tier.name_en) return tier.name;
    return state.language === 'en' ? tier.name_en : `${tier.name}（${tier.name_en}）`;
}

// The names of the report's tiers as the page writes them, by the game's own name.
function tierNames(exact) {
    const names = new Map();
    for (const tier of exact.tiers) names.set(tier.name, tierName(tier));
    return (name) => names.get(name) || name;
}

function pieceLabel(piece, law, t, nameOf) {
    if (!piece.top_prize_counts) return percent(piece.mean_roi_percent);
    const parts = [];
    piece.top_prize_counts.forEach((count, i) => {
        if (count > 0) parts.push(`${count} × ${law.top_prizes[i].names.map(nameOf).join('/')}`);
    });
    return parts.length > 0 ? parts.join(' + ') : t.noTopPrize;
}

// An amount of the game's money: an exact one as the currency writes it, an average to the
// hundredth (decimals 2).
function money(amount, decimals = undefined) {
    const shown = decimals ?? amountDecimals(amount, state.game.decimals);
    return moneyIn(amount, state.game.currency, state.language, shown);
}

function share(probability) {
    return `${formatG(probability * 100, 3)}%`;
}

// A ticket's odds of `winning` tickets out of all the game's, "1 in 13,983,816": whole where the
// division is, with two decimals where it is not.
function ticketOdds(winning, t) {
    const all = state.game.all_tickets;
    return t.oneIn(grouped(all / winning, state.language, all % winning === 0 ? 0 : 2));
}

// The game and its odds for each ticket, which need no law: shown as soon as the game is known,
// while the law of the tickets is computed.
export function showOdds() {
    const { game } = state;
    $('odds').hidden = !game;
    if (!game) return;
    const t = words();
    const entry = state.games.find((g) => g.name === state.settings.game);
    $('answer-game').textContent = entry ? gameTitle(entry) : game.name;
    const parts = [];
    const first = game.tiers.find((tier) => tier.tier === 1);
    if (first && first.winning_tickets > 0)
        parts.push(t.oddsTop(tierName(first), ticketOdds(first.winning_tickets, t)));
    const winning = game.tiers
        .filter((tier) => tier.tier > 0)
        .reduce((sum, tier) => sum + tier.winning_tickets, 0);
    if (winning > 0) parts.push(t.oddsAny(ticketOdds(winning, t)));
    $('odds-line').textContent = t.oddsLine(parts);
    performance.mark('lottery:odds');
}

// What a player needs first, in money and plain words.
function showSummary(report, t) {
    const { exact } = report;
    const { game } = state;
    const language = state.language;
    const draws = report.terms ? report.terms.draws : state.settings.draws;
    const median = quantileAt(exact.quantiles, 0.5).return;
    const loss = report.stake - exact.expected_return;
    const atLeast = exact.p_return_at_least_stake;
    const oneIn = oneInGrouped(atLeast, language);
    const ticketsText = grouped(report.tickets, language);
    const roi = percent(exact.roi_percent);
    fillFigures('answer-figures', [
        [
            t.spend,
            money(report.stake),
            t.spendHow(ticketsText, grouped(draws, language), money(game.ticket_price)),
        ],
        [t.typical, money(median), t.typicalHow(money(median))],
        [
            loss >= 0 ? t.lose : t.gain,
            money(Math.abs(loss), 2),
            t.loseHow(money(exact.expected_return, 2), roi),
        ],
        [t.back, oneIn ? t.oneIn(oneIn) : t.never, t.backHow(share(atLeast))],
    ]);
    const needed = Array.isArray(exact.tickets_for_top_prize) ? exact.tickets_for_top_prize : [];
    const first = exact.tiers.find((tier) => tier.tier === 1);
    $('top-tickets').hidden = needed.length === 0 || !first;
    if (needed.length > 0 && first) {
        $('top-tickets-heading').textContent = t.topTickets(tierName(first));
        const list = $('top-tickets-list');
        list.textContent = '';
        for (const row of needed) {
            const item = document.createElement('li');
            item.textContent = t.topTicketsRow(
                `${grouped(row.chance * 100, language)}%`,
                grouped(row.tickets, language),
                Number.isFinite(row.draws) ? grouped(row.draws, language) : null,
                ticketsText,
            );
            list.append(item);
        }
    }
    $('answer-words').textContent = t.plainWords({
        stake: money(report.stake),
        median: money(median),
        q5: money(quantileAt(exact.quantiles, 0.05).return),
        q95: money(quantileAt(exact.quantiles, 0.95).return),
        expected: money(exact.expected_return, 2),
        roi,
        oneIn: oneIn ? t.oneIn(oneIn) : t.never,
    });
}

// The technical lines, under Details: the exact figures as lotteryStudy prints them.
function showDetails(report, t) {
    const { exact } = report;
    const { game } = state;
    const chance = (p) => probabilityText(p, t.oneIn);
    const entries = [
        [t.stake, money(report.stake)],
        [
            t.expectedReturn,
            `${fixed(exact.expected_return, 2)} (${t.roi} ${percent(exact.roi_percent)})`,
        ],
        [t.medianRoi, percent(quantileAt(exact.quantiles, 0.5).roi_percent)],
        [t.atLeastStake, chance(exact.p_return_at_least_stake)],
        [t.topPrize(game.top_prizes_text), chance(exact.p_top_prize)],
    ];
    if (Number.isFinite(exact.roi_sd_percent))
        entries.push([t.roiSd, fixed(exact.roi_sd_percent, 2)]);
    if (game.limited) entries.push([t.refused, formatE(exact.p_refused)]);
    fillFigures('details-figures', entries);
    $('details-words').textContent = t.errorBound(boundText(exact.error_bound));
    const terms = report.terms;
    const parts = [];
    if (terms) {
        const rate = (x) => `${+(x * 100).toFixed(4)}%`;
        if (terms.jackpot !== null && terms.jackpot !== undefined)
            parts.push(t.termJackpot(money(terms.jackpot)));
        if (terms.cash_value !== null && terms.cash_value !== undefined)
            parts.push(t.termCash(rate(terms.cash_value)));
        parts.push(terms.tax > 0 ? t.termTax(rate(terms.tax), money(terms.tax_free)) : t.termNoTax);
        if (terms.sold !== null && terms.sold !== undefined)
            parts.push(t.termSold(grouped(terms.sold, state.language)));
        if (terms.draws > 1) parts.push(t.termDraws(grouped(terms.draws, state.language)));
    }
    $('terms-line').textContent = parts.length > 0 ? t.termsLine(parts) : '';
}

// The pools: what a winning ticket of each is paid on average, how often it is shared, and the
// jackpot at which a ticket returns its price.
function showPools(exact, t, nameOf) {
    const pools = Array.isArray(exact.pools) ? exact.pools : [];
    $('pools').hidden = pools.length === 0;
    if (pools.length === 0) return;
    const breakEven = exact.break_even_jackpot;
    $('break-even').textContent =
        breakEven === undefined
            ? ''
            : breakEven === null
              ? t.noBreakEven
              : t.breakEven(money(breakEven));
    const rows = pools.map((pool) => [
        nameOf(pool.name),
        money(pool.expected_payment, 2),
        pool.p_shared === null ? '—' : share(pool.p_shared),
    ]);
    fillTable('pools-table', t.poolsTable, [t.tierName, t.expectedPayment, t.pShared], rows);
}

function showLaw(exact, law, t, nameOf) {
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
        label: pieceLabel(piece, law, t, nameOf),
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

function showTables(report, t, nameOf) {
    const { exact, tickets } = report;
    const returns = amountColumn(
        exact.quantiles.map((q) => q.return),
        state.language,
        state.game.decimals,
    );
    const quantileRows = exact.quantiles.map((q, i) => [
        `${Math.round(q.p * 100)}%`,
        returns[i],
        percent(q.roi_percent),
    ]);
    fillTable(
        'quantiles-table',
        t.quantilesTable,
        [t.quantileP, t.quantileReturn, 'ROI'],
        quantileRows,
    );
    // Prizes first, no prize last, as lotteryStudy lists them.
    const tiers = exact.tiers.toSorted((a, b) => (a.tier === 0) - (b.tier === 0));
    const prizes = amountColumn(
        tiers.map((tier) => tier.prize),
        state.language,
        state.game.decimals,
    );
    const rows = tiers.map((tier, i) => {
        const winning = tier.winning_tickets;
        const odds = tier.tier === 0 ? '' : ticketOdds(winning, t);
        const name = tier.tier === 0 ? t.none : nameOf(tier.name);
        return [
            String(tier.tier),
            name,
            prizes[i],
            grouped(winning, state.language),
            odds,
            fixed(tickets * tier.probability, 6),
        ];
    });
    const head = [t.tier, t.tierName, t.prize, t.winningTickets, t.odds, t.expectedInRun];
    fillTable('tiers-table', t.tiersTable, head, rows);
}

// Whether the answer shown is being replaced: a new game or a new answer is under way.
function replacing() {
    return state.study !== null && (state.study.busy('answer') || state.study.busy('game'));
}

// Shows the answer, or draws it again (for a new width or language): still marked out of date
// while the one that replaces it is computed.
export function showAnswer() {
    if (!state.answer) return;
    const t = words();
    $('answer').hidden = false; // first, so that the charts take the width they have
    $('answer-more').hidden = false;
    markStale(replacing());
    const { report, law } = state.answer;
    const nameOf = tierNames(report.exact);
    showSummary(report, t);
    showDetails(report, t);
    showLaw(report.exact, law, t, nameOf);
    showTables(report, t, nameOf);
    showPools(report.exact, t, nameOf);
    markScrollingTables();
}

export function hideAnswer() {
    state.answer = null;
    state.answerCancelled = false;
    markStale(false);
    $('answer').hidden = true;
    $('answer-more').hidden = true;
}

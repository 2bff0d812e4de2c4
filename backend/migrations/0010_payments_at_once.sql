-- Payments made at the same moment all count.
--
-- 0009 summed an order's payments before it held the order and never
-- summed again: two payments committing together each missed the other,
-- and an order rung up while a payment for it committed missed that
-- payment. Here the writes that set an order's figures from its payments
-- wait for each other before they sum. The payment trigger holds the
-- order's row (when it is there) and then the order's lock; a counter
-- role's creation of an order, which has no row to hold yet, takes the
-- order's lock (after the row, when an upsert meets one). Each lock is a
-- statement of its own, and the functions are volatile, so the sum, a
-- later statement, sees what committed while they waited (read committed
-- takes a snapshot per statement). The row always comes before the lock:
-- an update holds its row before its guard runs, so a guard that took the
-- lock on an update could wait for a lock whose holder waits for that row.

begin;

-- The transaction's lock on one order of one business, held to its end.
create function public.lock_order_figures(p_order text, p_business text)
returns void
language sql volatile
set search_path = ''
as $$
    select pg_catalog.pg_advisory_xact_lock(pg_catalog.hashtext(p_business), pg_catalog.hashtext(p_order))
$$;
revoke execute on function public.lock_order_figures(text, text) from public, anon;
grant execute on function public.lock_order_figures(text, text) to authenticated, service_role;

-- 0009's guard, its correction of a creation serialised with the payments.
create or replace function public.guard_counter_sales()
returns trigger
language plpgsql
set search_path = ''
as $$
declare
    paid bigint;
    correct boolean;
begin
    if current_user not in ('authenticated', 'anon') then
        return case when tg_op = 'DELETE' then old else new end;
    end if;
    if tg_table_name = 'orders' and tg_op <> 'DELETE' then
        if tg_op = 'INSERT' then
            correct := not public.sets_up_business(new.business_id, 'administrators');
        else
            correct := not (public.sets_up_business(old.business_id, 'administrators')
                            and public.sets_up_business(new.business_id, 'administrators'))
                       and (new.amount_paid, new.balance, new.payment_status)
                           is distinct from (old.amount_paid, old.balance, old.payment_status);
        end if;
        if correct then
            if tg_op = 'INSERT' then
                -- A row there already (an upsert goes on to update it) is
                -- held first, as everywhere; then the order's lock, which a
                -- payment committing for this order holds until it ends.
                perform 1 from public.orders o where o.id = new.id for update;
                perform public.lock_order_figures(new.id, new.business_id);
            end if;
            paid := public.order_payments_sum(new.id, new.business_id);
            if new.amount_paid is distinct from paid or not public.order_figures_agree(to_jsonb(new)) then
                new.amount_paid := paid;
                new.balance := greatest(0, new.total_amount - paid);
                new.payment_status := public.payment_status_for(new.total_amount, paid);
            end if;
        end if;
    end if;
    if tg_op = 'DELETE' then
        if public.sets_up_business(old.business_id, 'administrators')
           or public.counter_may_write(tg_table_name, to_jsonb(old), null) then
            return old;
        end if;
    elsif tg_op = 'INSERT' then
        if public.sets_up_business(new.business_id, 'administrators')
           or public.counter_may_write(tg_table_name, null, to_jsonb(new)) then
            return new;
        end if;
    else
        if (public.sets_up_business(old.business_id, 'administrators')
            and public.sets_up_business(new.business_id, 'administrators'))
           or public.counter_may_write(tg_table_name, to_jsonb(old), to_jsonb(new)) then
            return new;
        end if;
    end if;
    raise exception 'Your role cannot change % here', tg_table_name using errcode = '42501';
end
$$;

-- 0009's raise, after holding the order: its row, when it is there (not
-- yet when its creation has not committed), then its lock, which that
-- creation holds.
create or replace function public.raise_order_to_payments()
returns trigger
language plpgsql
security definer
set search_path = ''
as $$
declare
    paid bigint;
begin
    if new.order_id is null then
        return null;
    end if;
    perform 1 from public.orders o
     where o.id = new.order_id and o.business_id = new.business_id
       for update;
    perform public.lock_order_figures(new.order_id, new.business_id);
    paid := public.order_payments_sum(new.order_id, new.business_id);
    update public.orders o
       set amount_paid = paid,
           balance = greatest(0, o.total_amount - paid),
           payment_status = public.payment_status_for(o.total_amount, paid)
     where o.id = new.order_id
       and o.business_id = new.business_id
       and coalesce(o.amount_paid, 0) < paid;
    return null;
end
$$;
revoke execute on function public.raise_order_to_payments() from public, anon, authenticated;

commit;

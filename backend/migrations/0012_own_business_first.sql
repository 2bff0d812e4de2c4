-- A row for another business is refused before it waits for anything.
--
-- 0011's guard took an order's lock before anything looked at the row's
-- business: an account that sent an order row naming a business it does
-- not belong to, with one of that business's order ids, waited behind that
-- business's open payment for the order and was refused only then, a wait
-- put on a shop that is not the caller's and a sign to the caller that the
-- shop was writing that order. Here the guard refuses a row of a business
-- that is none of the caller's first, before any lock or sum, as row
-- security would refuse it later (the same code and words). That is all it
-- checks early: what a counter role may write is still judged after the
-- figures are corrected, and owners' and managers' writes still take no
-- lock and no sum.
--
-- One statement writes one order's figures: a statement over several
-- orders (a request of several rows) takes their locks in its row order,
-- so two such statements over the same orders in other orders may meet in
-- a deadlock, which PostgreSQL ends by refusing one of them. The program
-- sends one row a request.
--
-- And 0011's index on (business_id, order_id) reads a business's payments
-- as well as its own business_id index did, so that one goes.

begin;

-- 0011's guard, the caller's businesses checked first.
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
    -- Nothing of another business is taken or read for such a row.
    if tg_op <> 'DELETE'
       and not coalesce(new.business_id in (select public.member_business_ids()), false) then
        raise exception 'new row violates row-level security policy for table "%"', tg_table_name
            using errcode = '42501';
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
                -- An update holds its row before this runs and takes no
                -- lock: only an insert, which holds no row yet, waits here.
                perform pg_catalog.pg_advisory_xact_lock(pg_catalog.hashtext(new.business_id),
                                                         pg_catalog.hashtext(new.id));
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

drop index public.payments_business_id_idx;

commit;

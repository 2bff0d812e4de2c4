-- One business per account, and what each role writes.
--
-- An account owns the business whose id is its account id. It is made a
-- member of a business only while it owns none and belongs to no other,
-- so nobody can pull someone else's account into a business of theirs; a
-- membership never moves to another account or business, and a member may
-- leave. A business row names no e-mail address but its owner's.
--
-- The shop's set-up is the owners' and managers' (branches the owner's
-- alone); every member works the counter: orders, their lines and
-- payments, customers, and the stock an order takes (a movement added,
-- the item's quantity changed, nothing else of the item). Every caller is
-- the same database role, so the per-role rules are triggers: they refuse
-- with an error, never by hiding the row, so a program's push learns it
-- was refused.

begin;

-- One account, one business. Checked under a lock on the account, so two
-- links made at once cannot both pass. Every caller, the platform's too.
create function public.members_guard_accounts()
returns trigger
language plpgsql security definer
set search_path = ''
as $$
begin
    if tg_op = 'UPDATE' then
        if new.user_id is distinct from old.user_id or new.business_id is distinct from old.business_id then
            raise exception 'A membership keeps its account and business' using errcode = '42501';
        end if;
        return new;
    end if;
    perform pg_advisory_xact_lock(hashtext('quorvane account ' || new.user_id));
    if exists (select 1 from public.businesses b where b.id = new.user_id)
       or exists (select 1 from public.business_members m
                  where m.user_id = new.user_id and m.business_id <> new.business_id) then
        raise exception 'This account belongs to another business' using errcode = '42501';
    end if;
    return new;
end
$$;
revoke execute on function public.members_guard_accounts() from public, anon, authenticated;
create trigger members_guard_accounts before insert or update on public.business_members
    for each row execute function public.members_guard_accounts();

-- A business row: its owner is no member of another business, and its
-- e-mail address, when it has one, is the owner account's, so no one can
-- claim another person's address for a business of theirs.
create function public.businesses_guard_owner()
returns trigger
language plpgsql security definer
set search_path = ''
as $$
begin
    if tg_op = 'INSERT' then
        perform pg_advisory_xact_lock(hashtext('quorvane account ' || new.id));
        if exists (select 1 from public.business_members m where m.user_id = new.id) then
            raise exception 'This account belongs to another business' using errcode = '42501';
        end if;
    end if;
    if coalesce(new.email, '') <> ''
       and (tg_op = 'INSERT' or new.email is distinct from old.email)
       and not exists (select 1 from auth.users u
                       where u.id::text = new.id and lower(u.email) = lower(new.email)) then
        raise exception 'A business carries its owner''s e-mail address' using errcode = '42501';
    end if;
    return new;
end
$$;
revoke execute on function public.businesses_guard_owner() from public, anon, authenticated;
create trigger businesses_guard_owner before insert or update on public.businesses
    for each row execute function public.businesses_guard_owner();

-- A member may leave a business (an owner's membership stays).
drop policy members_remove on public.business_members;
create policy members_remove on public.business_members for delete to authenticated
    using (business_id in (select public.owned_business_ids())
           or (business_id in (select public.managed_business_ids()) and role in ('cashier', 'staff', 'delivery'))
           or (user_id = (select auth.uid())::text and role is distinct from 'owner'));

-- Whether the caller sets up this business: its owner, or with
-- 'administrators' also a manager. Answers only about the caller.
create function public.sets_up_business(p_business text, p_writers text)
returns boolean
language sql stable security definer
set search_path = ''
as $$
    select p_business in (select public.owned_business_ids())
        or (p_writers = 'administrators' and p_business in (select public.managed_business_ids()))
$$;
revoke execute on function public.sets_up_business(text, text) from public, anon;
grant execute on function public.sets_up_business(text, text) to authenticated, service_role;

-- The per-role rule of a synced table, for the API's callers (row security
-- has already kept them to their own businesses). Arguments: who sets the
-- table up ('owner' or 'administrators'), and what the counter roles do
-- there: 'none'; 'add' (insert rows, which stay as they were); 'stock'
-- (change an item's quantity and update time). A sent row may carry its
-- sync status as the sender keeps it; that column means nothing here.
create function public.guard_role_writes()
returns trigger
language plpgsql
set search_path = ''
as $$
declare
    writers constant text := tg_argv[0];
    counter constant text := tg_argv[1];
    free text[] := array['sync_status'];
    present boolean;
begin
    if current_user not in ('authenticated', 'anon') then
        return case when tg_op = 'DELETE' then old else new end;
    end if;
    if tg_op = 'DELETE' then
        if public.sets_up_business(old.business_id, writers) then
            return old;
        end if;
    elsif tg_op = 'INSERT' then
        if public.sets_up_business(new.business_id, writers) or counter = 'add' then
            return new;
        end if;
        -- An upsert over a row that exists goes on to the update's rule.
        if counter = 'stock' then
            execute format('select exists (select 1 from public.%I where id = $1)', tg_table_name)
                into present using new.id;
            if present then
                return new;
            end if;
        end if;
    else
        if public.sets_up_business(old.business_id, writers) and public.sets_up_business(new.business_id, writers) then
            return new;
        end if;
        if counter = 'stock' then
            free := free || array['current_qty', 'updated_at'];
        end if;
        if counter <> 'none' and (to_jsonb(new) - free) = (to_jsonb(old) - free) then
            return new;
        end if;
    end if;
    raise exception 'Your role cannot change % here', tg_table_name using errcode = '42501';
end
$$;

create trigger guard_role_writes before insert or update or delete on public.branches
    for each row execute function public.guard_role_writes('owner', 'none');
do $$
declare
    t text;
begin
    foreach t in array array['shop_settings', 'sms_templates', 'shop_services', 'expenses'] loop
        execute format('create trigger guard_role_writes before insert or update or delete on public.%I '
                       'for each row execute function public.guard_role_writes(''administrators'', ''none'')', t);
    end loop;
end
$$;
create trigger guard_role_writes before insert or update or delete on public.inventory_items
    for each row execute function public.guard_role_writes('administrators', 'stock');
create trigger guard_role_writes before insert or update or delete on public.inventory_movements
    for each row execute function public.guard_role_writes('administrators', 'add');

commit;
